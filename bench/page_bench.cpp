// Page builds of the large collection against the bare SQL that the same page needs, run
// through the same SQLite: the subject page of the subject with the most questions, pages 1
// and 250, and the menu page of the whole subject tree. And the first of those pages as a
// whole `zarvel-cli render` process against the sqlite3 shell running that SQL.
//   zarvel-bench-pages --cli=PATH --large=DIR --work=DIR [--suffix=S]

#include <fstream>
#include <memory>
#include <stdexcept>

#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/sql_functions.h"
#include "app/db/sqlite_handle.h"
#include "app/engine/reader.h"
#include "bench/support/bench_support.h"
#include "browser/memory_document.h"
#include "page/menu_generator.h"
#include "page/page_files.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

// A connection as any program would open one, with the reader's collation for the grid's
// order and pages read from the mapped file, as the reader reads them.
db::SqliteHandle bareConnection(const fs::path& file) {
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
    db::registerReaderFunctions(db.get(), text::SearchFolding::Full);
    db::execute(db.get(), "PRAGMA mmap_size=1099511627776");
    return db;
}

// Runs one statement to its end, reading the given columns of every row as text.
void run(sqlite3* db, const std::string& sql, int columns) {
    db::Statement stmt = db::prepare(db, sql);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt.get(), c));
    }
    db::check(rc, db, sql);
}

// What a subject page needs: the trail up to the top, the sub-subjects by title, the count
// and the page's twenty titles with their ids.
void bareSubjectPage(sqlite3* db, const Schema& s, std::int64_t subject, int page) {
    for (std::int64_t id = subject; id > 0;) {
        db::Statement stmt =
            db::prepare(db, "SELECT " + s.subjectIdCol + ", " + s.subjectParentCol + ", " +
                                s.subjectTitleCol + " FROM " + s.subjectsTable + " WHERE " +
                                s.subjectIdCol + " = " + std::to_string(id));
        if (sqlite3_step(stmt.get()) != SQLITE_ROW) break;
        benchmark::DoNotOptimize(sqlite3_column_text(stmt.get(), 2));
        id = sqlite3_column_int64(stmt.get(), 1);
    }
    run(db,
        "SELECT " + s.subjectIdCol + ", " + s.subjectTitleCol + ", totalSubMenus, totalQuestions" +
            " FROM " + s.subjectsTable + " WHERE " + s.subjectParentCol + " = " +
            std::to_string(subject) + " ORDER BY " + s.subjectTitleCol + " COLLATE " +
            std::string(db::kPersianCollation),
        4);
    const std::string where = " FROM " + s.questionsTable + " WHERE " + s.questionSubjectCol +
                              " = " + std::to_string(subject);
    run(db, "SELECT count(*)" + where, 1);
    run(db,
        "SELECT " + s.questionIdCol + ", " + s.questionSubjectCol + ", " + s.questionTitleCol +
            where + " ORDER BY rowid LIMIT 20 OFFSET " + std::to_string((page - 1) * 20),
        3);
}

// What the menu page needs, as a plain program would read it: the top-level subjects in
// order, then every subject's child list by one prepared statement, all in one read
// transaction. Returns the number of menu items (rows of the lists).
long bareMenu(sqlite3* db, const Schema& s) {
    db::execute(db, "BEGIN");
    long items = 0;
    const auto read = [&](sqlite3_stmt* stmt, bool keepIds, std::vector<std::int64_t>* ids) {
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            if (keepIds)
                ids->push_back(sqlite3_column_int64(stmt, 0));
            else
                ++items;
        }
        db::check(rc, db, "menu");
        sqlite3_reset(stmt);
    };
    const std::string columns =
        s.subjectIdCol + ", " + s.subjectTitleCol + " FROM " + s.subjectsTable;
    db::Statement top = db::prepare(db, "SELECT " + columns + " WHERE " + s.subjectParentCol +
                                            " = 0 ORDER BY " + s.subjectPriorityCol);
    read(top.get(), false, nullptr);
    std::vector<std::int64_t> ids;
    db::Statement all = db::prepare(db, "SELECT " + columns);
    read(all.get(), true, &ids);
    db::Statement children =
        db::prepare(db, "SELECT " + columns + " WHERE " + s.subjectParentCol + " = ?");
    for (const std::int64_t id : ids) {
        sqlite3_bind_int64(children.get(), 1, id);
        read(children.get(), false, nullptr);
    }
    db::execute(db, "COMMIT");
    return items;
}

// The same for the sqlite3 shell, without the reader's collation.
std::string bareSubjectPageSql(const Schema& s, std::int64_t subject) {
    const std::string id = std::to_string(subject);
    return "WITH RECURSIVE trail(id, parent, title) AS (SELECT " + s.subjectIdCol + ", " +
           s.subjectParentCol + ", " + s.subjectTitleCol + " FROM " + s.subjectsTable + " WHERE " +
           s.subjectIdCol + " = " + id + " UNION ALL SELECT t." + s.subjectIdCol + ", t." +
           s.subjectParentCol + ", t." + s.subjectTitleCol + " FROM " + s.subjectsTable +
           " t JOIN trail ON t." + s.subjectIdCol + " = trail.parent) SELECT * FROM trail;\n" +
           "SELECT " + s.subjectIdCol + ", " + s.subjectTitleCol +
           ", totalSubMenus, totalQuestions FROM " + s.subjectsTable + " WHERE " +
           s.subjectParentCol + " = " + id + " ORDER BY " + s.subjectTitleCol + ";\n" +
           "SELECT count(*) FROM " + s.questionsTable + " WHERE " + s.questionSubjectCol + " = " +
           id + ";\nSELECT " + s.questionIdCol + ", " + s.questionSubjectCol + ", " +
           s.questionTitleCol + " FROM " + s.questionsTable + " WHERE " + s.questionSubjectCol +
           " = " + id + " ORDER BY rowid LIMIT 20;\n";
}

long menuItems(const std::string& html) {
    long n = 0;
    for (std::size_t at = 0; (at = html.find("aI(\"", at)) != std::string::npos; ++at) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        bench::setUp(options);
        const fs::path work = options.path("work");
        engine::Reader::Options ro;
        ro.dataFolder = options.path("large");
        ro.cacheFolder = work / "cache";
        ro.startPageFolder = work / "pages";
        ro.buildSearchIndex = false;
        auto reader = std::make_unique<engine::Reader>(ro);
        reader->activate();
        reader->showBaseContent();
        const Schema& schema = reader->schema();
        const db::Database& database = reader->database();
        const std::string startPage = page::LoadFromFile(reader->state().indexFile);

        db::Query big(database);
        big.setSql("Select TOP 1 * from " + schema.subjectsTable + " order by totalQuestions desc");
        big.open();
        const std::int32_t subject = big.fieldAsInteger(schema.subjectIdCol);
        const std::int32_t questions = big.fieldAsInteger("totalQuestions");
        const std::string subjectTitle = big.valueAsText(schema.subjectTitleCol);

        db::SqliteHandle bare = bareConnection(database.engineFile());
        const long bareItems = bareMenu(bare.get(), schema);

        std::vector<std::unique_ptr<browser::MemoryDocument>> pages;
        for (const int pageNo : {1, 250}) {
            const std::string address = reader->startPageAddress() +
                                        "?id=" + std::to_string(subject) +
                                        (pageNo == 1 ? "" : "?page=" + std::to_string(pageNo));
            pages.push_back(std::make_unique<browser::MemoryDocument>(startPage, address));
            browser::MemoryDocument* page = pages.back().get();
            bench::registerPair(
                "page_build/" + std::to_string(pageNo),
                [&reader, page] {
                    reader->fillAfterLoad(*page, {});
                    reader->state().historyUrls.clear();
                },
                [&bare, &schema, subject, pageNo] {
                    bareSubjectPage(bare.get(), schema, subject, pageNo);
                });
        }
        ViewerState menuState = reader->state();
        page::MenuGenerator generator(database, schema, menuState.paths(), menuState.pages());
        generator.createMenu();
        const long ourItems = menuItems(menuState.menuHtml);
        bench::registerPair(
            "menu_build", [&generator] { generator.createMenu(); },
            [&bare, &schema] { bareMenu(bare.get(), schema); });

        return bench::runBenchmarks([&](const bench::Timings& t) {
            const auto us = [](double s) {
                return std::to_string(static_cast<long>(s * 1e6 + 0.5));
            };
            const bench::Timings::Pair first = t.median("page_build/1");
            const bench::Timings::Pair far = t.median("page_build/250");
            const double ours1 = first.ours;
            const double ours250 = far.ours;
            const double bare1 = first.other;
            const double bare250 = far.other;
            bool pass = bench::printFigure(
                "page_build", (ours1 + ours250) / (bare1 + bare250), 2.0, false,
                "subject " + std::to_string(subject) + " «" + subjectTitle + "», " +
                    std::to_string(questions) + " questions: page 1 " + us(ours1) + " us against " +
                    us(bare1) + " us, page 250 " + us(ours250) + " us against " + us(bare250) +
                    " us of bare SQL");
            const bench::Timings::Pair m = t.median("menu_build");
            const double oursMenu = m.ours;
            const double bareMenuTime = m.other;
            pass &= bench::printFigure(
                "menu_build", {{"", oursMenu / bareMenuTime}}, 2.0,
                "menu page of " + std::to_string(ourItems) + " items, " + us(oursMenu / 1e3) +
                    " ms, against one prepared child query in one read transaction, " +
                    std::to_string(bareItems) + " rows, " + us(bareMenuTime / 1e3) + " ms",
                ourItems == bareItems);

            // The first page again, program against program.
            const fs::path sql = work / "render-page.sql";
            std::ofstream(sql) << bareSubjectPageSql(schema, subject);
            const bench::ProcessComparison c = bench::compareProcesses(
                "render_page",
                {.argv = {options.get("cli"), "render", "--data", options.get("large"),
                          "?id=" + std::to_string(subject)},
                 .environment = {"XDG_CACHE_HOME=" + (work / "cache").string()}},
                {.argv = {"sqlite3", "-batch", database.engineFile().string()},
                 .input = sql.string()});
            char what[256];
            std::snprintf(what, sizeof what,
                          "zarvel-cli render ?id=%d (%d questions) %.1f ms wall, %.1f ms CPU; "
                          "the sqlite3 shell running the page's SQL %.1f ms wall, %.1f ms CPU; "
                          "CPU ratio %.2f",
                          subject, questions, c.ours.seconds * 1e3, c.ours.cpuSeconds * 1e3,
                          c.other.seconds * 1e3, c.other.cpuSeconds * 1e3, c.cpuRatio);
            pass &= bench::printFigure("render_page", {{"wall", c.wallRatio}}, 2.0, what, true);
            return pass ? 0 : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-pages: %s\n", e.what());
        return 2;
    }
}
