#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/db/search_index/row_list.h"
#include "app/db/search_index/word_segments.h"

struct sqlite3;

namespace zarvel::db {

// The index's word lists. The folded text of each column is cut into runs: words (ASCII letters
// and digits, and every character that is not ASCII: Persian letters, the zero-width
// non-joiner) and the gaps between them (ASCII spaces and punctuation, the marks of the
// answers' HTML). Each run of the text is listed once, with the rows that hold it and its
// places in each: a row's runs are numbered across its three columns, with one number left out
// between two columns, so that nothing found spans them.
//
// A phrase is runs too. One run is found inside any run of the text that holds it; several are
// found where the first ends a run of the text, the inner ones follow as they are, and the last
// begins the run after. So a search is counted without reading any text: from the list of runs
// and the places of those the phrase needs.

inline bool isWordByte(unsigned char b) {
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// The runs of a text, in order.
std::vector<std::string_view> runsOf(std::string_view text);

// Whether the word lists answer the folded phrase: text that the index keeps as it is.
bool wordListsAnswer(std::string_view folded);

// The runs of one worker's rows, gathered in rowid order, until they go to its segments.
class WordRowsBuilder {
public:
    // A row's three columns, folded (a Null one empty).
    void add(std::int64_t rowid, const std::array<std::string_view, 3>& columns);
    // About the bytes of memory its lists take.
    std::size_t bytes() const { return bytes_; }
    void clear();

    struct Entry {
        RowListWriter rows;
        // Its places in each of its rows, the first as it is and each next one as the step
        // from the one before; and for each row, the bytes they take. Stored as the length of
        // `lengths`, `lengths`, then `data`: a count steps over a row by its length alone.
        std::string lengths;
        std::string data;
        std::size_t rowStart = 0;  // where in `data` the places of the row being added begin
        std::uint64_t last = 0;
        bool touched = false;
    };
    // Looked up by the run's bytes in place, without a copy for each run of the text.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Lists = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
    Lists& lists() { return lists_; }

private:
    Lists lists_;
    std::vector<Entry*> touched_;
    std::size_t bytes_ = 0;
};

// The tables, in the index file being written (see index_tables.h), of the runs of all the
// workers' segments, merged: each segment holds rows of its own.
void writeWordLists(sqlite3* db, const std::vector<WordSegments::Segment>& segments);

}  // namespace zarvel::db
