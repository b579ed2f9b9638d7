#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/sqlite_handle.h"

namespace zarvel::db {

// The rows that hold a phrase, found with the index's word lists (see index_words.h) without
// reading any text: of the index's parts only, so without the odd rows. On a read-only
// connection of its own to the index file; the list of runs is read at the first use and kept, and
// the rows of the last phrase asked for, which a search asks twice (its rows, then their count).
class WordLists {
public:
    explicit WordLists(std::filesystem::path indexFile);
    ~WordLists();
    WordLists(const WordLists&) = delete;
    WordLists& operator=(const WordLists&) = delete;

    // Whether the lists answer the phrase, and sooner than the trigrams would: not when its
    // first or last run ends or begins too many runs of the text (one letter, say), or when
    // its runs are all so common that their places outweigh the text.
    bool answers(std::string_view phrase);

    // The rows that hold the phrase, in rowid order; one the lists do not answer fails. Shared,
    // so that a query still reading them keeps them while another phrase is asked for.
    using Rows = std::shared_ptr<const std::vector<std::int64_t>>;
    Rows rowsHolding(std::string_view phrase);

private:
    void load();
    std::vector<std::int64_t> runsFitting(std::string_view run, int fit) const;
    std::vector<std::int64_t> find(const std::string& needle);

    struct Chunk {
        std::int64_t first = 0;  // the number of its first run
        std::string runs;        // each ended by a zero byte
    };
    std::filesystem::path file_;
    std::mutex mutex_;
    SqliteHandle db_;
    bool loaded_ = false;
    std::vector<Chunk> chunks_;
    std::optional<std::string> lastPhrase_;  // folded
    Rows lastRows_;
};

}  // namespace zarvel::db
