#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/db/row_list.h"

struct sqlite3;

namespace zarvel::db {

// The index's word lists: for each word of the folded text, the rows that hold it. A word is a
// run of bytes between ASCII characters that are not letters or digits (spaces, punctuation,
// the marks of the answers' HTML); every other character, Persian letters and the zero-width
// non-joiner among them, belongs to words. A phrase without such a character can only be found
// inside one word, so the rows that hold it are the rows of the words that hold it: its count
// needs no text at all, only a look through the list of words.

inline bool isWordByte(unsigned char b) {
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Whether the word lists answer the folded phrase: one word, and text the index keeps as it is.
bool isOneWord(std::string_view folded);

// The words of one worker's rows, gathered in rowid order.
class WordRowsBuilder {
public:
    // The words of a column of the row, folded.
    void add(std::string_view folded, std::int64_t rowid);

    // Looked up by the word's bytes in place, without a copy for each word of the text.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Lists = std::unordered_map<std::string, RowListWriter, Hash, std::equal_to<>>;
    Lists& lists() { return lists_; }

private:
    Lists lists_;
};

// The tables, in the index file being written (see index_tables.h), of the workers' words:
// each worker holds rows of its own.
void writeWordLists(sqlite3* db, std::vector<WordRowsBuilder*> workers);

}  // namespace zarvel::db
