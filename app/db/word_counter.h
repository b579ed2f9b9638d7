#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zarvel::db {

// Counts with the index's word lists (see index_words.h): the rows of the index's parts whose
// folded title, text or answer holds a phrase. The list of runs is read once, on the first
// count, and kept; then only the rows, and for a phrase of several runs the places, of the
// runs the phrase needs.
class WordCounter {
public:
    // On `db`, a connection with the index attached. Nothing when the lists do not answer the
    // phrase, or would take longer than reading the text: a phrase whose first or last run
    // ends or begins too many runs of the text.
    std::optional<std::int64_t> count(sqlite3* db, std::string_view phrase);

private:
    void load(sqlite3* db);

    struct Chunk {
        std::int64_t first = 0;  // the number of its first run
        std::string runs;        // each ended by a zero byte
    };
    std::vector<Chunk> chunks_;
    bool loaded_ = false;
};

}  // namespace zarvel::db
