#include "app/db/search_index/index_worker.h"

#include <array>
#include <string>

#include "app/core/failure.h"
#include "app/core/search_rule.h"
#include "app/db/cache_file.h"
#include "app/db/collection_file.h"
#include "app/db/search_index/index_phrase.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

// Terms an FTS5 table gathers in memory before it writes them out: larger batches mean fewer
// segments to merge later, but each worker holds them for each of its parts, up to 24 in all.
constexpr int kPendingBytes = 4 << 20;
// Rows between two looks at `stop`.
constexpr std::uint64_t kStopStep = 1024;
constexpr int kCacheKiB = 8192;

constexpr std::string_view kWriteFailure = "Cannot write the search index";
constexpr std::string_view kReadFailure = "Cannot read the questions for the search index";

}  // namespace

void runIndexWorker(const std::filesystem::path& database, bool cacheCopy, const SearchColumns& c,
                    const IndexPartPlan& plan, IndexWorker& worker,
                    std::atomic<std::uint64_t>& done, const std::atomic<bool>& stop) {
    SqliteHandle source = openEngineFile(database, cacheCopy, 0);
    SqliteHandle db = createCacheFile(worker.file, "search index");
    setBuildPragmas(db.get(), kCacheKiB);
    setTextEncoding(db.get(), plan.encoding);
    execute(db.get(), "BEGIN");
    std::vector<Statement> inserts(plan.parts.size());
    for (const std::size_t p : worker.parts) {
        const std::string table = partTable(p);
        execute(db.get(), "CREATE VIRTUAL TABLE " + table + " USING " + std::string(kFtsTable) +
                              "; INSERT INTO " + table + " (" + table +
                              ", rank) VALUES ('hashsize', " + std::to_string(kPendingBytes) + ")");
        inserts[p] = prepare(db.get(), "INSERT INTO " + table +
                                           " (rowid, title, question, answer) VALUES (?, ?, ?, ?)");
    }

    // Every worker reads every row's subject, but only the text of its own rows: the text of
    // the others is never taken out of its pages.
    Statement rows = prepare(source.get(), "SELECT rowid, " + quotedName(c.subjectCol) + " FROM " +
                                               quotedName(c.questionsTable) + " ORDER BY rowid");
    Statement texts =
        prepare(source.get(), "SELECT " + quotedName(c.titleCol) + ", " + quotedName(c.textCol) +
                                  ", " + quotedName(c.answerCol) + " FROM " +
                                  quotedName(c.questionsTable) + " WHERE rowid = ?");
    std::array<std::string, 3> folded;
    WordSegments segments(worker.wordFile);
    std::uint64_t mineDone = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.get();
        std::size_t part = plan.remainder;
        std::int64_t subject = 0;
        if (integerAt(row, 1, subject)) {
            if (const auto p = plan.partOfSubject.find(subject); p != plan.partOfSubject.end())
                part = p->second;
        }
        const bool placed = part < plan.parts.size();
        if (placed ? inserts[part] == nullptr : !worker.listsUnplaced) continue;

        const std::int64_t rowid = sqlite3_column_int64(row, 0);
        bool keeps = placed;
        std::array<bool, 3> isNull{};
        if (keeps) {
            sqlite3_stmt* text = texts.get();
            sqlite3_bind_int64(text, 1, rowid);
            const int found = sqlite3_step(text);
            // The row the scan is on, in the same read transaction.
            if (found == SQLITE_DONE) throw DamagedDatabase("a question's row cannot be read");
            if (found != SQLITE_ROW) check(found, source.get(), kReadFailure);
            for (int k = 0; k < 3 && keeps; ++k) {
                isNull[std::size_t(k)] = sqlite3_column_type(text, k) == SQLITE_NULL;
                if (isNull[std::size_t(k)]) continue;
                std::string& f = folded[std::size_t(k)];
                f.assign(columnText(text, k));
                keeps = tokenizerKeeps(f);
                text::foldTextInPlace(f);
            }
            sqlite3_reset(text);
        }
        if (!keeps) {
            worker.oddRows.push_back(rowid);
        } else {
            sqlite3_stmt* insert = inserts[part].get();
            sqlite3_bind_int64(insert, 1, rowid);
            for (int k = 0; k < 3; ++k) {
                const std::string& f = folded[std::size_t(k)];
                if (isNull[std::size_t(k)]) {
                    sqlite3_bind_null(insert, 2 + k);
                } else {
                    sqlite3_bind_text64(insert, 2 + k, f.data(), f.size(), SQLITE_STATIC,
                                        SQLITE_UTF8);
                }
            }
            const auto text = [&](std::size_t k) {
                return isNull[k] ? std::string_view() : std::string_view(folded[k]);
            };
            worker.words.add(rowid, {text(0), text(1), text(2)});
            if (worker.words.bytes() >= worker.wordBytes) segments.write(worker.words);
            stepAndReset(insert, db.get(), kWriteFailure);
        }
        done.fetch_add(1, std::memory_order_relaxed);
        if (++mineDone % kStopStep == 0 && stop.load(std::memory_order_relaxed)) {
            throw Failure("The search index build was stopped");
        }
    }
    check(rc, source.get(), kReadFailure);
    segments.write(worker.words);
    segments.finish();
    worker.wordSegments = segments.segments();
    rows.reset();
    texts.reset();
    inserts.clear();
    execute(db.get(), "COMMIT");
    closeOrThrow(std::move(db), "Cannot finish the search index");
}

}  // namespace zarvel::db
