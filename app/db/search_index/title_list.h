#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/search_rule.h"
#include "app/db/sqlite_handle.h"

struct sqlite3;

namespace zarvel::db {

// The questions' titles in rowid order, which the suggestions under the search box are found
// in: every title is in the index as stored, in chunks (zarvel_titles: chunk number, the rows'
// ids, where each title ends, the titles run together).

// The titles one worker of the build saw, in rowid order.
class TitleListBuilder {
public:
    void add(std::int64_t rowid, std::string_view title);

    std::vector<std::int64_t> rows;
    std::vector<std::uint32_t> ends;  // in `text`, where each title ends
    std::string text;
};

// The workers' titles merged into one list in rowid order, in the index file being written.
void writeTitleList(sqlite3* db, const std::vector<const TitleListBuilder*>& workers);

// The titles of an index file, read at the first use and kept folded by the rule, searched in
// memory. Safe to use from several threads at once.
class TitleList {
public:
    TitleList(std::filesystem::path indexFile, text::SearchFolding folding);
    ~TitleList();
    TitleList(const TitleList&) = delete;
    TitleList& operator=(const TitleList&) = delete;

    // The rows of up to `limit` titles that hold the phrase by the rule: first those that begin
    // with it, then the others, each in rowid order. Nothing when it took longer than `budget`
    // (the list's reading at the first use aside), or for a phrase that folds to nothing.
    std::optional<std::vector<std::int64_t>> holding(std::string_view phrase, std::size_t limit,
                                                     std::chrono::milliseconds budget) const;

    // How many titles it holds; reads them when not done yet.
    std::size_t size() const;

private:
    void load() const;

    std::filesystem::path file_;
    text::SearchFolding folding_;
    mutable std::once_flag loaded_;
    mutable SqliteHandle db_;
    // The folded titles, each followed by a zero byte (a zero byte of a title is a space here),
    // and where each begins.
    mutable std::string text_;
    mutable std::vector<std::size_t> starts_;
    mutable std::vector<std::int64_t> rows_;
};

}  // namespace zarvel::db
