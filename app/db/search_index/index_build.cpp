#include "app/db/search_index/index_build.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/core/failure.h"
#include "app/db/cache_file.h"
#include "app/db/collection_file.h"
#include "app/db/damage_report.h"
#include "app/db/search_index/index_part_plan.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/search_index/index_words.h"
#include "app/db/search_index/index_worker.h"
#include "app/db/search_index/title_list.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxWorkers = 8;  // and the workers' files attached at the end
constexpr int kCacheKiB = 8192;
// The memory the workers' word lists take together before each writes its own to disk: a few
// hundred segments at a million questions, and less than a third of the build's memory.
constexpr std::size_t kWordListBytes = 32 << 20;
constexpr std::string_view kWriteFailure = "Cannot write the search index";

IndexPartPlan readPlan(const fs::path& database, bool cacheCopy, const SearchColumns& columns) {
    SqliteHandle source = openEngineFile(database, cacheCopy, 0);
    try {
        prepare(source.get(), "SELECT rowid FROM " + quotedName(columns.questionsTable));
    } catch (const Failure&) {
        throw Failure("The index keeps questions by rowid, which the table " +
                      columns.questionsTable + " does not have");
    }
    IndexPartPlan plan = planIndexParts(source.get(), columns);
    plan.encoding = textEncodingOf(source.get());
    return plan;
}

// The parts go to workers, the largest first to the least loaded one.
std::vector<IndexWorker> dealParts(const IndexPartPlan& plan, std::size_t threads,
                                   std::size_t wordListBytes, const fs::path& building) {
    if (threads == 0) threads = std::thread::hardware_concurrency();
    const std::size_t count =
        std::max<std::size_t>(1, std::min({kMaxWorkers, plan.parts.size(), threads}));
    std::vector<IndexWorker> workers(count);
    std::vector<std::uint64_t> load(count, 0);
    for (std::size_t p = 0; p < plan.parts.size(); ++p) {
        const auto w =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        workers[w].parts.push_back(p);
        load[w] += plan.parts[p].questions;
    }
    for (std::size_t w = 0; w < count; ++w) {
        workers[w].file = building.string() + "." + std::to_string(w);
        workers[w].wordFile = workers[w].file.string() + ".words";
        workers[w].wordBytes = (wordListBytes == 0 ? kWordListBytes : wordListBytes) / count;
    }
    workers[0].listsUnplaced = true;
    return workers;
}

void runWorkers(const fs::path& database, bool cacheCopy, const SearchColumns& columns,
                const IndexPartPlan& plan, std::vector<IndexWorker>& workers,
                const IndexProgress& progress, const std::atomic<bool>* cancel) {
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::exception_ptr> failures(workers.size());
    // The failure that made the others stop: theirs only say that they were stopped.
    std::atomic<std::size_t> first{workers.size()};
    std::atomic<std::size_t> finished{0};
    std::vector<std::thread> running;
    for (std::size_t w = 0; w < workers.size(); ++w) {
        running.emplace_back([&, w] {
            try {
                runIndexWorker(database, cacheCopy, columns, plan, workers[w], done, stop);
            } catch (const std::exception&) {
                failures[w] = std::current_exception();
                std::size_t none = workers.size();
                first.compare_exchange_strong(none, w);
                stop.store(true);
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < workers.size()) {
        if (cancel != nullptr && cancel->load()) stop.store(true);
        if (progress) progress(done.load(), plan.total);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (std::thread& t : running) t.join();
    // As it was thrown: a damaged database stays one.
    if (first.load() < workers.size()) std::rethrow_exception(failures[first.load()]);
    if (cancel != nullptr && cancel->load()) throw Failure("The search index build was stopped");
}

void attachWorkers(sqlite3* db, const std::vector<IndexWorker>& workers) {
    for (std::size_t w = 0; w < workers.size(); ++w)
        attachCacheFile(db, workers[w].file, "part" + std::to_string(w), "search index part");
}

void writePlan(sqlite3* db, const IndexPartPlan& plan) {
    execute(db, "CREATE TABLE " + std::string(kPartsTable) +
                    " (part INTEGER PRIMARY KEY, fts TEXT NOT NULL, remainder INTEGER NOT NULL);"
                    "CREATE TABLE " +
                    std::string(kPartSubjectsTable) +
                    " (subject INTEGER PRIMARY KEY, part INTEGER NOT NULL)");
    Statement addPart =
        prepare(db, "INSERT INTO " + std::string(kPartsTable) + " VALUES (?, ?, ?)");
    Statement addSubject =
        prepare(db, "INSERT INTO " + std::string(kPartSubjectsTable) + " VALUES (?, ?)");
    for (std::size_t p = 0; p < plan.parts.size(); ++p) {
        const std::string table = partTable(p);
        sqlite3_bind_int64(addPart.get(), 1, std::int64_t(p));
        sqlite3_bind_text(addPart.get(), 2, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(addPart.get(), 3, plan.parts[p].remainder ? 1 : 0);
        stepAndReset(addPart.get(), db, kWriteFailure);
        for (const std::int64_t subject : plan.parts[p].subjects) {
            sqlite3_bind_int64(addSubject.get(), 1, subject);
            sqlite3_bind_int64(addSubject.get(), 2, std::int64_t(p));
            stepAndReset(addSubject.get(), db, kWriteFailure);
        }
    }
}

// Each part's table made here, then given the contents of its twin in the worker's file: the
// tables behind an FTS5 table hold all of its state.
void copyParts(sqlite3* db, const std::vector<IndexWorker>& workers) {
    for (std::size_t w = 0; w < workers.size(); ++w) {
        const std::string part = "part" + std::to_string(w);
        for (const std::size_t p : workers[w].parts) {
            const std::string table = partTable(p);
            execute(db, "CREATE VIRTUAL TABLE main." + table + " USING " + std::string(kFtsTable));
            Statement shadows =
                prepare(db, "SELECT name FROM " + part +
                                ".sqlite_master WHERE type = 'table' AND substr(name, 1, " +
                                std::to_string(table.size() + 1) + ") = '" + table + "_'");
            std::vector<std::string> names;
            int rc = SQLITE_OK;
            while ((rc = sqlite3_step(shadows.get())) == SQLITE_ROW)
                names.emplace_back(columnText(shadows.get(), 0));
            check(rc, db, "Cannot read the search index part");
            shadows.reset();
            for (const std::string& shadow : names) {
                execute(db, "DELETE FROM main." + quotedName(shadow) + "; INSERT INTO main." +
                                quotedName(shadow) + " SELECT * FROM " + part + "." +
                                quotedName(shadow));
            }
        }
    }
}

void writeOddRows(sqlite3* db, const std::vector<IndexWorker>& workers) {
    execute(db, "CREATE TABLE " + std::string(kOddRowsTable) + " (row INTEGER PRIMARY KEY)");
    Statement addOdd = prepare(db, "INSERT INTO " + std::string(kOddRowsTable) + " VALUES (?)");
    for (const IndexWorker& worker : workers) {
        for (const std::int64_t row : worker.oddRows) {
            sqlite3_bind_int64(addOdd.get(), 1, row);
            stepAndReset(addOdd.get(), db, kWriteFailure);
        }
    }
}

void mergeWorkers(const fs::path& building, const IndexPartPlan& plan,
                  std::vector<IndexWorker>& workers, const CacheKey& key) {
    SqliteHandle db = createCacheFile(building, "search index");
    setBuildPragmas(db.get(), kCacheKiB);
    setTextEncoding(db.get(), plan.encoding);
    attachWorkers(db.get(), workers);
    execute(db.get(), "BEGIN");
    writeKey(db.get(), kIndexKeyTable, key);
    writePlan(db.get(), plan);
    writeOddRows(db.get(), workers);
    std::vector<WordSegments::Segment> segments;
    for (const IndexWorker& w : workers)
        segments.insert(segments.end(), w.wordSegments.begin(), w.wordSegments.end());
    writeWordLists(db.get(), segments);
    std::vector<const TitleListBuilder*> titles;
    for (const IndexWorker& w : workers) titles.push_back(&w.titles);
    writeTitleList(db.get(), titles);
    copyParts(db.get(), workers);
    execute(db.get(), "COMMIT");
    closeOrThrow(std::move(db), "Cannot finish the search index");
}

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

void buildIndexFile(const fs::path& database, bool cacheCopy, const SearchColumns& columns,
                    const fs::path& building, const CacheKey& key, const IndexProgress& progress,
                    const std::atomic<bool>* cancel, std::size_t threads,
                    std::size_t wordListBytes) {
    const IndexPartPlan plan = readPlan(database, cacheCopy, columns);
    std::vector<IndexWorker> workers = dealParts(plan, threads, wordListBytes, building);
    const auto removeAll = [&] {
        for (const IndexWorker& w : workers) {
            removeQuietly(w.file);
            removeQuietly(w.wordFile);
        }
        removeQuietly(building);
    };
    try {
        runWorkers(database, cacheCopy, columns, plan, workers, progress, cancel);
        mergeWorkers(building, plan, workers, key);
    } catch (const DamagedDatabase& e) {
        removeAll();
        std::vector<fs::path> built = {building};
        for (const IndexWorker& w : workers) built.emplace_back(w.file);
        // Else the damage is the database's, or its copy's.
        if (std::optional<Failure> cache = indexDamagedWhileBuilt(built, e.what())) throw *cache;
        throw;
    } catch (...) {
        removeAll();
        throw;
    }
    for (const IndexWorker& w : workers) {
        fs::remove(w.file);
        fs::remove(w.wordFile);
    }
    if (progress) progress(plan.total, plan.total);
}

}  // namespace zarvel::db
