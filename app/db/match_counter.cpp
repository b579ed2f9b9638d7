#include "app/db/match_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/core/failure.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

class MatchCounter {
public:
    MatchCounter(fs::path file, const SearchIndexLayout& layout) : file_(std::move(file)) {
        for (const SearchIndexLayout::Part& p : layout.parts) tables_.insert(p.table);
    }

    std::int64_t count(const std::vector<std::pair<std::string, std::string>>& work) {
        for (const auto& [table, phrase] : work) {
            if (tables_.count(table) == 0) throw Failure("No part of the index is called " + table);
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t threads =
            std::max<std::size_t>(1, std::min({work.size(), kMaxCountThreads,
                                               std::size_t(std::thread::hardware_concurrency())}));
        while (connections_.size() < threads) {
            connections_.push_back(
                openSqlite(file_.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
            mapWholeFile(connections_.back().get());
        }
        std::atomic<std::size_t> next{0};
        std::atomic<std::int64_t> total{0};
        std::vector<std::string> failures(threads);
        std::atomic<bool> damaged{false};
        const auto run = [&](std::size_t t) {
            try {
                sqlite3* db = connections_[t].get();
                for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
                    const auto& [table, phrase] = work[i];
                    Statement stmt = prepare(
                        db, "SELECT count(*) FROM " + table + " WHERE " + table + " MATCH ?");
                    sqlite3_bind_text(stmt.get(), 1, phrase.data(), int(phrase.size()),
                                      SQLITE_STATIC);
                    check(sqlite3_step(stmt.get()), db, "Cannot count in the search index");
                    total.fetch_add(sqlite3_column_int64(stmt.get(), 0));
                }
            } catch (const DamagedDatabase& e) {
                failures[t] = e.what();
                damaged.store(true);
            } catch (const std::exception& e) {
                failures[t] = e.what();
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run, t);
        run(0);
        for (std::thread& h : helpers) h.join();
        for (const std::string& f : failures) {
            if (!f.empty() && damaged.load()) throw DamagedDatabase(f);
            if (!f.empty()) throw Failure(f);
        }
        return total.load();
    }

private:
    static constexpr std::size_t kMaxCountThreads = 8;

    fs::path file_;
    std::unordered_set<std::string> tables_;
    std::mutex mutex_;
    std::vector<SqliteHandle> connections_;
};

void countMatches(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        std::vector<std::pair<std::string, std::string>> work;
        for (int i = 0; i + 1 < argc; i += 2) {
            const auto* table = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            const auto* phrase = reinterpret_cast<const char*>(sqlite3_value_text(argv[i + 1]));
            if (table == nullptr || phrase == nullptr) throw Failure("A part or phrase is Null");
            work.emplace_back(table,
                              std::string(phrase, std::size_t(sqlite3_value_bytes(argv[i + 1]))));
        }
        if (argc % 2 != 0) throw Failure("Parts and phrases come in pairs");
        sqlite3_result_int64(ctx, static_cast<MatchCounter*>(sqlite3_user_data(ctx))->count(work));
    } catch (const DamagedDatabase& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        sqlite3_result_error_code(ctx, SQLITE_CORRUPT);  // so that the caller knows
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

void registerMatchCounter(sqlite3* db, const fs::path& indexFile, const SearchIndexLayout& layout) {
    auto counter = std::make_unique<MatchCounter>(indexFile, layout);
    const int rc = sqlite3_create_function_v2(
        db, std::string(kCountMatchesFunction).c_str(), -1, SQLITE_UTF8, counter.get(),
        countMatches, nullptr, nullptr, [](void* p) { delete static_cast<MatchCounter*>(p); });
    // On failure SQLite has already called the destructor.
    counter.release();
    check(rc, db, "Cannot register the search index's counter");
}

}  // namespace zarvel::db
