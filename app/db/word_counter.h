#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zarvel::db {

// Counts with the index's word lists (see index_words.h): the rows of the index's parts whose
// folded title, text or answer holds a phrase of one word. The words are read once, on the
// first count, and kept; the rows of only the words that hold the phrase are read.
class WordCounter {
public:
    // On `db`, a connection with the index attached. Nothing when the phrase is not one word.
    std::optional<std::int64_t> count(sqlite3* db, std::string_view phrase);

private:
    void load(sqlite3* db);

    struct Chunk {
        std::int64_t first = 0;  // the number of its first word
        std::string words;       // each ended by a zero byte
    };
    std::vector<Chunk> chunks_;
    bool loaded_ = false;
};

}  // namespace zarvel::db
