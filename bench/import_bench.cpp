// The Access import: `zarvel-cli import` as a whole (the snapshot of the Access file and the
// search index, what a user waits for) against mdb-schema and mdb-export -I sqlite piped into
// sqlite3 for the same tables in one transaction, followed by an FTS5 trigram index of the
// three searched columns built by sqlite3. Both sides' question counts are printed. The
// snapshot alone inside this process, and the index of the large collection, are printed
// beside it.
//   zarvel-bench-import --cli=PATH --medium=DIR --large=DIR --work=DIR

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/database.h"
#include "app/db/search_index_file.h"
#include "app/db/snapshot_cache.h"
#include "app/db/sqlite_handle.h"
#include "bench/support/bench_support.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

double secondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The index as the import builds it, into a cache folder of its own, so that it is built
// anew.
double indexBuild(const fs::path& database, const Schema& schema, const fs::path& cache) {
    fs::remove_all(cache);
    const db::SearchIndexFile index(database, cache, db::searchColumnsOf(schema));
    const double s = secondsOf([&] { index.build({}); });
    fs::remove_all(cache);
    return s;
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

long questionsIn(const fs::path& file, const std::string& table) {
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
    db::Statement stmt = db::prepare(db.get(), "SELECT count(*) FROM " + db::quotedName(table));
    db::check(sqlite3_step(stmt.get()), db.get(), "count");
    return static_cast<long>(sqlite3_column_int64(stmt.get(), 0));
}

// The one SQLite file in a folder tree: the snapshot that the import made.
fs::path onlySqliteIn(const fs::path& folder) {
    fs::path found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() == ".sqlite" && e.path().parent_path().filename() == "snapshots")
            found = e.path();
    }
    if (found.empty()) throw std::runtime_error("No snapshot in " + folder.string());
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        const fs::path work = options.path("work");
        const fs::path medium = options.path("medium");
        const fs::path large = options.path("large");
        fs::create_directories(work);

        const Schema schema = readSchema(IniFile::load(medium / "settings.ini"));
        const fs::path access = medium / schema.dbName;
        const db::Database::Options dbOptions = db::optionsFor(schema, work / "import-cache", {});
        const fs::path snapshots = work / "import-cache";
        const fs::path copy = work / "mdbtools.sqlite";
        const std::string pipeline =
            "(mdb-schema " + shellQuoted(access.string()) + " sqlite; echo 'BEGIN;'; " +
            "mdb-export -I sqlite " + shellQuoted(access.string()) + " " +
            shellQuoted(schema.subjectsTable) + "; mdb-export -I sqlite " +
            shellQuoted(access.string()) + " " + shellQuoted(schema.questionsTable) +
            "; echo 'COMMIT;') | sqlite3 " + shellQuoted(copy.string());
        const std::string columns = db::quotedName(schema.questionTitleCol) + ", " +
                                    db::quotedName(schema.questionTextCol) + ", " +
                                    db::quotedName(schema.questionAnswerCol);
        const std::string trigram =
            "CREATE VIRTUAL TABLE peer_fts USING fts5(title, question, answer, content=" +
            db::quotedName(schema.questionsTable) +
            ", content_rowid='rowid', tokenize='trigram'); INSERT INTO peer_fts (rowid, title, "
            "question, answer) SELECT rowid, " +
            columns + " FROM " + db::quotedName(schema.questionsTable) + ";";
        const std::string peer =
            pipeline + " && sqlite3 " + shellQuoted(copy.string()) + " " + shellQuoted(trigram);

        // The whole import, process against process.
        const fs::path xdg = work / "import-xdg";
        fs::create_directories(work / "runtime");
        const bench::ProcessComparison whole = bench::compareProcesses(
            "import",
            {{options.get("cli"), "import", "--data", medium.string()},
             {},
             {"XDG_CACHE_HOME=" + xdg.string(), "XDG_RUNTIME_DIR=" + (work / "runtime").string()},
             [&] { fs::remove_all(xdg); }},
            {{"sh", "-c", peer}, {}, {}, [&] { fs::remove(copy); }}, 3);
        const long oursCount = questionsIn(onlySqliteIn(xdg), schema.questionsTable);
        const long otherCount = questionsIn(copy, schema.questionsTable);
        char line[512];
        std::snprintf(line, sizeof line,
                      "%s: zarvel-cli import (snapshot and index) %ld questions, %.2f s wall, "
                      "%.2f s CPU; mdb-schema + mdb-export | sqlite3, then an FTS5 trigram "
                      "index, %ld questions, %.2f s wall, %.2f s CPU",
                      access.filename().c_str(), oursCount, whole.ours.seconds,
                      whole.ours.cpuSeconds, otherCount, whole.other.seconds,
                      whole.other.cpuSeconds);
        const bool wholePass =
            bench::printFigure("import", {{"wall", whole.wallRatio}, {"CPU", whole.cpuRatio}}, 1.0,
                               line, oursCount == otherCount && oursCount > 0);

        bench::registerPair(
            "import_snapshot",
            [&] {
                fs::remove_all(snapshots);
                db::accessSnapshot(access, snapshots, dbOptions.indexes, {});
            },
            [&] {
                fs::remove(copy);
                bench::runProcess({"sh", "-c", pipeline});
            },
            1.0, 3);

        return bench::runBenchmarks([&](const bench::Timings& t) {
            const bench::Timings::Pair p = t.median("import_snapshot");
            const db::Snapshot snapshot =
                db::accessSnapshot(access, snapshots, dbOptions.indexes, {});
            const double mediumIndex = indexBuild(snapshot.file, schema, work / "index-cache");
            const Schema largeSchema = readSchema(IniFile::load(large / "settings.ini"));
            const double largeIndex =
                indexBuild(large / largeSchema.dbName, largeSchema, work / "index-cache");
            char what[512];
            std::snprintf(what, sizeof what,
                          "%s: the snapshot alone in this process %.2f s against mdb-schema + "
                          "mdb-export | sqlite3 %.2f s (ratio %.2f); the search index after it "
                          "%.1f s, that of the 100,000 questions %.1f s; no goal",
                          access.filename().c_str(), p.ours, p.other, p.ours / p.other, mediumIndex,
                          largeIndex);
            bench::printNote("import (in-process)", what);
            return wholePass ? 0 : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-import: %s\n", e.what());
        return 2;
    }
}
