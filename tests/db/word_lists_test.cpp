#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/db/search_index/index_words.h"
#include "app/db/search_index/row_list.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::string listOf(const std::vector<std::int64_t>& rows) {
    RowListWriter w;
    for (const std::int64_t r : rows) w.add(r);
    return w.release();
}

TEST(RowList, GivesBackAscendingRowsOfEveryRange) {
    const std::vector<std::vector<std::int64_t>> cases = {
        {},     {1},    {1, 2, 3, 200, 100000}, {-5, -1, 0, 7},
        {kMin}, {kMax}, {kMin, 0, kMax},        {kMin, kMin + 1, kMax - 1, kMax},
    };
    for (const auto& rows : cases) {
        const std::string list = listOf(rows);
        EXPECT_EQ(decodeRowList(list), rows) << list.size();
        EXPECT_EQ(rowListSize(list), rows.size());
    }
    // A row added again, as each column of a row adds it, is there once.
    EXPECT_EQ(decodeRowList(listOf({3, 3, 3, 9, 9})), (std::vector<std::int64_t>{3, 9}));
    // Short where rows are close: one byte for each.
    EXPECT_EQ(listOf({1, 2, 3, 4, 5}).size(), 5U);
}

TEST(RowList, AListThatDoesNotHangTogetherIsADamagedFile) {
    const std::vector<std::string> cases = {
        std::string("\x80", 1),                                           // cut inside a number
        std::string("\x02\x00", 2),                                       // a gap of nothing
        std::string("\x02\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11),  // a gap past the end
        std::string(11, '\xff'),                                          // a number too long
    };
    for (const std::string& list : cases) {
        EXPECT_THROW(decodeRowList(list), DamagedDatabase) << list.size();
    }
}

TEST(RowList, RowsInSeveralListsComeOnceInOrder) {
    using Rows = std::vector<std::int64_t>;
    // Close rowids (gathered in a bitmap) and rowids far apart (sorted).
    EXPECT_EQ(unionOfRows({}), Rows{});
    EXPECT_EQ(unionOfRows({{1, 2, 3}}), (Rows{1, 2, 3}));
    EXPECT_EQ(unionOfRows({{1, 2, 3}, {}, {2, 3, 4}, {10}}), (Rows{1, 2, 3, 4, 10}));
    EXPECT_EQ(unionOfRows({{kMin, 5, kMax}, {5, kMax}, {kMin}}), (Rows{kMin, 5, kMax}));
    EXPECT_EQ(unionOfRows({{-3, -2}, {-2, 0, 1}, {63, 64, 65}}), (Rows{-3, -2, 0, 1, 63, 64, 65}));
}

TEST(IndexWords, TextIsCutIntoWordsAndTheGapsBetweenThem) {
    const struct {
        std::string text;
        std::vector<std::string_view> runs;
    } cases[] = {
        {"", {}},
        {"کتاب", {"کتاب"}},
        {"کتاب خانه", {"کتاب", " ", "خانه"}},
        {"نرم‌افزار",
         {"نرم‌افزار"}},  // the zero-width non-joiner is part of words
        {"<p>python3-x</p>", {"<", "p", ">", "python3", "-", "x", "</", "p", ">"}},
        {"  50% ", {"  ", "50", "% "}},
        {"«کتاب»،", {"«کتاب»،"}},  // Persian punctuation is not ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(runsOf(c.text), c.runs) << c.text;
    // Every phrase the index keeps as it is: of one run or of several.
    for (const char* phrase : {"کتاب", "کتاب خانه", " کتاب ", "%", "ک"})
        EXPECT_TRUE(wordListsAnswer(phrase)) << phrase;
    for (const std::string& phrase : {std::string(), std::string("a\0b", 3), std::string("\xD9")})
        EXPECT_FALSE(wordListsAnswer(phrase)) << phrase;
}

// The runs of each row, with their places: numbered across the three columns, one number left
// out between two columns.
TEST(IndexWords, EachRunListsItsRowsAndItsPlacesInThem) {
    WordRowsBuilder b;
    b.add(7, {"کتاب و کتاب", "", "کتاب"});
    b.add(9, {"", "و", ""});
    const auto placesOf = [&](std::string_view run) {
        const WordRowsBuilder::Entry& e = b.lists().find(run)->second;
        std::vector<std::vector<std::uint64_t>> rows;
        std::size_t length = 0;
        std::size_t at = 0;
        while (length < e.lengths.size()) {
            const std::size_t end = readListNumber(e.lengths, length) + at;
            std::vector<std::uint64_t> places;
            std::uint64_t place = 0;
            while (at < end) places.push_back(place += readListNumber(e.data, at));
            rows.push_back(places);
        }
        EXPECT_EQ(at, e.data.size());
        return std::make_pair(decodeRowList(e.rows.bytes()), rows);
    };
    using Places = std::vector<std::vector<std::uint64_t>>;
    // Title: 0 کتاب, 1 " ", 2 و, 3 " ", 4 کتاب; 5 left out; nothing in the text; 6 left out;
    // the answer: 7 کتاب.
    EXPECT_EQ(placesOf("کتاب"), std::make_pair(std::vector<std::int64_t>{7}, Places{{0, 4, 7}}));
    EXPECT_EQ(placesOf(" "), std::make_pair(std::vector<std::int64_t>{7}, Places{{1, 3}}));
    // In row 9 the text starts after the empty title's left-out number.
    EXPECT_EQ(placesOf("و"), std::make_pair(std::vector<std::int64_t>{7, 9}, Places{{2}, {1}}));
}

}  // namespace
}  // namespace zarvel::db
