#include "app/db/search_index/match_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/core/failure.h"
#include "app/core/scope_list.h"
#include "app/db/cache_file.h"
#include "app/db/collection_file.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/sql_functions.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// Past eight, more threads shorten a count little on a busy machine, and each holds a
// connection; the web edition runs many searches at once.
constexpr std::size_t kMaxThreads = 8;

// One count statement: ?1 and ?2 the first and last rowid of a stretch when `ranged`, then
// the texts from ?3 on.
struct CountJob {
    std::string sql;
    std::vector<std::string> texts;
    bool ranged = false;
};

// Of the threads' failures, the damage one saw in a file, so that the caller puts that file
// aside; else one about a file's contents; else the first. Nothing when none failed.
void rethrowWorst(const std::vector<std::exception_ptr>& failures) {
    std::exception_ptr contents;
    std::exception_ptr first;
    for (const std::exception_ptr& f : failures) {
        if (!f) continue;
        if (!first) first = f;
        try {
            std::rethrow_exception(f);
        } catch (const DamagedDatabase&) {
            throw;
        } catch (const SqliteFailure& e) {
            if (!contents && isAboutContents(e)) contents = f;
        } catch (...) {
            // kept as the first, if it is
        }
    }
    if (contents) std::rethrow_exception(contents);
    if (first) std::rethrow_exception(first);
}

class ParallelCounter {
public:
    ParallelCounter(fs::path database, bool cacheCopy, std::optional<fs::path> index,
                    SearchColumns columns, text::SearchFolding folding)
        : database_(std::move(database)),
          cacheCopy_(cacheCopy),
          index_(std::move(index)),
          columns_(std::move(columns)),
          folding_(folding) {}

    const SearchColumns& columns() const { return columns_; }

    // Whether the questions have rowids to divide them by: a table without rowid is counted
    // on one thread.
    bool hasRowid() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!hasRowid_) {
            if (connections_.empty()) connections_.push_back(connect());
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = "SELECT rowid FROM " + questions() + " LIMIT 0";
            hasRowid_ = sqlite3_prepare_v2(connections_[0].get(), sql.c_str(), -1, &stmt,
                                           nullptr) == SQLITE_OK;
            sqlite3_finalize(stmt);
        }
        return *hasRowid_;
    }

    std::int64_t count(const std::vector<CountJob>& jobs) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t threads = std::max<std::size_t>(
            1, std::min(kMaxThreads, std::size_t(std::thread::hardware_concurrency())));
        // The first connection now, for the stretches; the others by their own threads.
        if (connections_.empty()) connections_.push_back(connect());
        if (connections_.size() < threads) connections_.resize(threads);

        // The stretches: the rowids divided evenly between the threads.
        struct Item {
            const CountJob* job;
            std::int64_t low;
            std::int64_t high;
        };
        std::vector<Item> items;
        std::optional<std::pair<std::int64_t, std::int64_t>> span;
        for (const CountJob& job : jobs) {
            if (!job.ranged) {
                items.push_back({&job, 0, 0});
                continue;
            }
            if (!span) span = rowidSpan();
            const auto [first, last] = *span;
            if (first > last) continue;  // no rows
            // Offsets from the first rowid, unsigned: rowids may span the whole 64 bits.
            const std::uint64_t extent = std::uint64_t(last) - std::uint64_t(first);
            const std::uint64_t width = threads == 1 ? extent : extent / threads + 1;
            for (std::size_t t = 0; t < threads; ++t) {
                const std::uint64_t from = width * t;
                if (t > 0 && (from > extent || from / t != width)) break;
                const std::uint64_t to =
                    t + 1 == threads || extent - from < width ? extent : from + width - 1;
                items.push_back({&job, std::int64_t(std::uint64_t(first) + from),
                                 std::int64_t(std::uint64_t(first) + to)});
                if (to == extent) break;
            }
        }
        // The threads take the stretches from one list, each on its own connection.
        std::atomic<std::size_t> next{0};
        std::atomic<std::int64_t> total{0};
        std::vector<std::exception_ptr> failures(threads);
        const auto run = [&](std::size_t t) {
            try {
                if (connections_[t] == nullptr) connections_[t] = connect();
                sqlite3* db = connections_[t].get();
                for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
                    const Item& item = items[i];
                    Statement stmt = prepare(db, item.job->sql);
                    if (item.job->ranged) {
                        sqlite3_bind_int64(stmt.get(), 1, item.low);
                        sqlite3_bind_int64(stmt.get(), 2, item.high);
                    }
                    for (std::size_t k = 0; k < item.job->texts.size(); ++k) {
                        const std::string& text = item.job->texts[k];
                        sqlite3_bind_text(stmt.get(), int(k + 3), text.data(), int(text.size()),
                                          SQLITE_STATIC);
                    }
                    check(sqlite3_step(stmt.get()), db, "Cannot count the search results");
                    total.fetch_add(sqlite3_column_int64(stmt.get(), 0));
                }
            } catch (const std::exception&) {
                failures[t] = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run, t);
        run(0);
        for (std::thread& h : helpers) h.join();
        rethrowWorst(failures);
        return total.load();
    }

    // The first and last rowid of the questions (the first is greater without any).
    std::pair<std::int64_t, std::int64_t> span() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (connections_.empty()) connections_.push_back(connect());
        return rowidSpan();
    }

private:
    // The database itself, so that the text is read as it is stored, with the index beside it.
    SqliteHandle connect() const {
        SqliteHandle db = openEngineFile(database_, cacheCopy_, SQLITE_OPEN_NOMUTEX);
        registerContainsFunction(db.get(), folding_);
        execute(db.get(), "PRAGMA cache_size=-256");
        if (index_) {
            attachCacheFile(db.get(), *index_, kSearchSchema, "search index");
            // Its cache is its own, of the default size (2 MiB) unless set.
            execute(db.get(), "PRAGMA " + std::string(kSearchSchema) + ".cache_size=-256");
        }
        return db;
    }

    std::string questions() const { return "main." + quotedName(columns_.questionsTable); }

    // Each end on its own: SQLite reads one end of the table for a lone min() or max(), but
    // every row for both at once.
    std::pair<std::int64_t, std::int64_t> rowidSpan() {
        Statement stmt =
            prepare(connections_[0].get(), "SELECT (SELECT min(rowid) FROM " + questions() +
                                               "), (SELECT max(rowid) FROM " + questions() + ")");
        check(sqlite3_step(stmt.get()), connections_[0].get(), "Cannot count the questions");
        if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL) return {1, 0};
        return {sqlite3_column_int64(stmt.get(), 0), sqlite3_column_int64(stmt.get(), 1)};
    }

    fs::path database_;
    bool cacheCopy_;
    std::optional<fs::path> index_;
    SearchColumns columns_;
    text::SearchFolding folding_;
    std::mutex mutex_;
    std::vector<SqliteHandle> connections_;
    std::optional<bool> hasRowid_;
};

std::string questions(const SearchColumns& c) {
    return "main." + quotedName(c.questionsTable);
}

// The phrase, bound as ?N, in the title, text or answer of the questions.
std::string holds(const SearchColumns& c, int n) {
    const std::string q = questions(c);
    const auto has = [&](const std::string& col) {
        return "zarvel_contains(" + q + "." + quotedName(col) + ", ?" + std::to_string(n) + ")";
    };
    return "(" + has(c.titleCol) + " OR " + has(c.textCol) + " OR " + has(c.answerCol) + ")";
}

std::optional<std::string> textOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string(p == nullptr ? "" : p, std::size_t(sqlite3_value_bytes(v)));
}

// The rows of these parts that hold every trigram of the match, counted on the threads.
// Whether many of the questions, a quarter or more, hold every trigram of the match, judged
// by the first sixteenth of the rowids: counting them all would cost half as much as the
// scan it decides on.
bool manyCandidates(ParallelCounter& counter, const std::vector<std::string>& tables,
                    const std::string& match) {
    const auto [first, last] = counter.span();
    if (first > last) return false;
    const std::uint64_t sample = (std::uint64_t(last) - std::uint64_t(first)) / 16;
    const auto end = std::int64_t(std::uint64_t(first) + sample);
    std::vector<CountJob> jobs;
    for (const std::string& table : tables) {
        jobs.push_back({"SELECT count(*) FROM " + std::string(kSearchSchema) + "." + table +
                            " WHERE " + table + " MATCH ?3 AND rowid BETWEEN " +
                            std::to_string(first) + " AND " + std::to_string(end),
                        {match}});
    }
    return std::uint64_t(counter.count(jobs)) * 4 > sample;
}

struct MatchCounter {
    MatchCounter(const fs::path& database, bool cacheCopy, const fs::path& index,
                 const SearchIndexLayout& layout, text::SearchFolding folding)
        : counter(database, cacheCopy, index, layout.columns, folding) {
        for (const SearchIndexLayout::Part& p : layout.parts) tables.insert(p.table);
    }
    ParallelCounter counter;
    std::unordered_set<std::string> tables;
};

void countMatches(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        auto& m = *static_cast<MatchCounter*>(sqlite3_user_data(ctx));
        if (argc % 5 != 0) throw Failure("A part's count takes five values");
        const SearchColumns& c = m.counter.columns();
        std::vector<CountJob> jobs;
        std::vector<std::string> tested;  // parts whose matches are tested on each row
        std::string match;
        std::string phrase;
        for (int i = 0; i + 4 < argc; i += 5) {
            std::optional<std::string> table = textOf(argv[i]);
            std::optional<std::string> partMatch = textOf(argv[i + 4]);
            if (!table || !partMatch) throw Failure("A part or its match is Null");
            if (m.tables.count(*table) == 0)
                throw Failure("No part of the index is called " + *table);
            const std::string t = std::string(kSearchSchema) + "." + *table;
            std::optional<std::string> partPhrase = textOf(argv[i + 1]);
            if (!partPhrase) {
                jobs.push_back(
                    {"SELECT count(*) FROM " + t + " WHERE " + *table + " MATCH ?3", {*partMatch}});
                continue;
            }
            if (!tested.empty() && (*partMatch != match || *partPhrase != phrase))
                throw Failure("The parts of one count share one phrase");
            match = *partMatch;
            phrase = *partPhrase;
            tested.push_back(*table);
        }
        // Few rows holding the trigrams (FTS5 counts them quickly): each is looked up and
        // tested. Many (a common phrase is in most questions), and every part is counted:
        // reading the questions in order, on several threads, costs less than looking most
        // of them up one by one. The rows
        // that no part holds are counted apart, by the caller.
        const bool everyPart =
            std::unordered_set<std::string>(tested.begin(), tested.end()).size() == m.tables.size();
        if (!tested.empty() && everyPart && manyCandidates(m.counter, tested, match)) {
            jobs.push_back({"SELECT count(*) FROM " + questions(c) + " WHERE " + questions(c) +
                                ".rowid BETWEEN ?1 AND ?2 AND " + questions(c) +
                                ".rowid NOT IN (SELECT row FROM " + std::string(kSearchSchema) +
                                "." + std::string(kOddRowsTable) + ") AND " + holds(c, 3),
                            {phrase},
                            true});
        } else {
            for (const std::string& table : tested) {
                const std::string t = std::string(kSearchSchema) + "." + table;
                jobs.push_back({"SELECT count(*) FROM " + t + " JOIN " + questions(c) + " ON " +
                                    questions(c) + ".rowid = " + table + ".rowid WHERE " + table +
                                    " MATCH ?3 AND " + holds(c, 4),
                                {match, phrase}});
            }
        }
        sqlite3_result_int64(ctx, m.counter.count(jobs));
    } catch (const SqliteFailure& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        sqlite3_result_error_code(ctx, e.code());  // so that the caller knows a damaged file
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The scope list written anew from its ids, so that only whole numbers reach the SQL.
std::string idListOf(const std::string& scope) {
    const std::optional<std::vector<std::int64_t>> ids = parseScopeList(scope);
    if (!ids) throw Failure("A scope is a list of whole numbers");
    return scopeListText(*ids);
}

void countScan(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        auto& counter = *static_cast<ParallelCounter*>(sqlite3_user_data(ctx));
        if (argc < 2) throw Failure("The scan's count takes a scope and a phrase");
        const SearchColumns& c = counter.columns();
        const std::optional<std::string> scope = textOf(argv[0]);
        const std::optional<std::string> phrase = textOf(argv[1]);
        if (!phrase) {
            sqlite3_result_int64(ctx, 0);  // Null holds nothing
            return;
        }
        if (scope && scope->empty()) {
            sqlite3_result_int64(ctx, 0);  // no subject
            return;
        }
        const bool ranged = counter.hasRowid();
        std::string where = ranged ? questions(c) + ".rowid BETWEEN ?1 AND ?2" : "1";
        if (scope) where += " AND " + quotedName(c.subjectCol) + " IN (" + idListOf(*scope) + ")";
        sqlite3_result_int64(ctx, counter.count({{"SELECT count(*) FROM " + questions(c) +
                                                      " WHERE " + where + " AND " + holds(c, 3),
                                                  {*phrase},
                                                  ranged}}));
    } catch (const SqliteFailure& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        sqlite3_result_error_code(ctx, e.code());  // so that the caller knows a damaged file
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

void registerMatchCounter(sqlite3* db, const fs::path& databaseFile, bool cacheCopy,
                          const fs::path& indexFile, const SearchIndexLayout& layout,
                          text::SearchFolding folding) {
    auto counter =
        std::make_unique<MatchCounter>(databaseFile, cacheCopy, indexFile, layout, folding);
    // SQLite owns the counter from here, and destroys it itself when the registration fails.
    const int rc = sqlite3_create_function_v2(
        db, std::string(kCountMatchesFunction).c_str(), -1, SQLITE_UTF8, counter.release(),
        countMatches, nullptr, nullptr, [](void* p) { delete static_cast<MatchCounter*>(p); });
    check(rc, db, "Cannot register the search index's counter");
}

void unregisterMatchCounter(sqlite3* db) {
    check(sqlite3_create_function_v2(db, std::string(kCountMatchesFunction).c_str(), -1,
                                     SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr),
          db, "Cannot take the search index's counter away");
}

void registerScanCounter(sqlite3* db, const fs::path& databaseFile, bool cacheCopy,
                         const SearchColumns& columns, text::SearchFolding folding) {
    auto counter =
        std::make_unique<ParallelCounter>(databaseFile, cacheCopy, std::nullopt, columns, folding);
    const int rc = sqlite3_create_function_v2(
        db, std::string(kCountScanFunction).c_str(), -1, SQLITE_UTF8, counter.release(), countScan,
        nullptr, nullptr, [](void* p) { delete static_cast<ParallelCounter*>(p); });
    check(rc, db, "Cannot register the search's counter");
}

}  // namespace zarvel::db
