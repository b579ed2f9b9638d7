#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;

namespace zarvel {
struct Schema;
}

namespace zarvel::db {

// The text index of the search. It lives in a file of its own in the cache folder, beside the
// database and never inside it, keyed by the database file (path, size, modification time) and
// the names of the tables and columns it was made from; a current file is reused, a stale one
// built again under a temporary name and renamed into place once complete.
//
// The index holds, per question, the three searched columns folded as the search folds them,
// in SQLite's FTS5 with the trigram tokenizer: a quoted phrase of three or more characters then
// matches exactly where the folded column holds it, as the scan's substring test would. The
// questions are divided by the top-level subject they are filed under, one FTS5 table for each,
// so that a search within one top-level subject reads only that part of the index.
struct SearchColumns {
    std::string questionsTable;
    std::string subjectCol;
    std::string titleCol;
    std::string textCol;
    std::string answerCol;
    std::string subjectsTable;
    std::string subjectIdCol;
    std::string subjectParentCol;
};

SearchColumns searchColumnsOf(const Schema& schema);

// What the queries need to know of an index: its parts and the subjects each part holds.
struct SearchIndexLayout {
    struct Part {
        std::string table;                   // the FTS5 table, in the attached schema
        std::vector<std::int64_t> subjects;  // sorted; empty for the part of the remaining rows
        bool remainder = false;  // rows whose subject is no subject of the tree: never whole
    };
    std::vector<Part> parts;
    // Rows whose text the tokenizer would not keep byte for byte (a zero character, a byte
    // that is not UTF-8, U+FFFE or U+FFFF): listed by rowid and searched by the scan.
    bool oddRows = false;
};

// The schema name under which the reader's connection attaches the index.
inline constexpr std::string_view kSearchSchema = "zarvel_search";
// The table of odd rows, in that schema.
inline constexpr std::string_view kOddRowsTable = "odd_rows";

// The folded phrase as an FTS5 phrase query, when the index can answer it: three characters
// or more, each of which the tokenizer keeps as it is. Otherwise nothing, and the scan answers.
std::optional<std::string> indexPhrase(std::string_view phrase);

// Rows done and rows in all, while an index is built.
using IndexProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

class SearchIndexFile {
public:
    // The index of `database` (a SQLite file) in `cacheFolder`/search.
    SearchIndexFile(const std::filesystem::path& database, const std::filesystem::path& cacheFolder,
                    SearchColumns columns);

    const std::filesystem::path& file() const { return file_; }

    // The layout of the file when it is current; nothing when it is missing or stale.
    std::optional<SearchIndexLayout> current() const;

    // Builds the file when it is not current, on up to `threads` threads (0: one a core).
    // `cancel`, when given and set, stops the build (which then fails and leaves nothing
    // behind). Returns whether it was built.
    bool build(const IndexProgress& progress, const std::atomic<bool>* cancel = nullptr,
               std::size_t threads = 0) const;

private:
    std::filesystem::path database_;
    std::filesystem::path file_;
    SearchColumns columns_;
};

// The SQL function zarvel_count_matches(table, phrase, table, phrase, ...): the sum of the
// rows that match the phrase in each of the index's FTS5 tables. Counting a common phrase is
// the longest part of a search; the parts are counted at once, each on a thread and a
// read-only connection of its own to the index file. Registered on the reader's connection
// once the index is attached there.
inline constexpr std::string_view kCountMatchesFunction = "zarvel_count_matches";
void registerMatchCounter(sqlite3* db, const std::filesystem::path& indexFile,
                          const SearchIndexLayout& layout);

// A build on threads of its own, with its own connections; the reader goes on with the scan
// and attaches the index once this reports it finished. It leaves half the cores to the rest
// of the machine. Destroying it stops an unfinished build.
class BackgroundIndexBuild {
public:
    explicit BackgroundIndexBuild(SearchIndexFile index);
    ~BackgroundIndexBuild();
    BackgroundIndexBuild(const BackgroundIndexBuild&) = delete;
    BackgroundIndexBuild& operator=(const BackgroundIndexBuild&) = delete;

    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Once finished: the failure's text, empty when the index was built.
    const std::string& failure() const { return failure_; }
    const SearchIndexFile& index() const { return index_; }

private:
    SearchIndexFile index_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::string failure_;
    std::thread thread_;
};

}  // namespace zarvel::db
