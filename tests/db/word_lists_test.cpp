#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/db/index_words.h"
#include "app/db/row_list.h"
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
        EXPECT_THROW(distinctRows({list, listOf({1})}), DamagedDatabase) << list.size();
    }
}

TEST(RowList, RowsInSeveralListsCountOnce) {
    // Close rowids (counted in a bitmap) and rowids far apart (sorted).
    EXPECT_EQ(distinctRows({}), 0U);
    EXPECT_EQ(distinctRows({listOf({1, 2, 3})}), 3U);
    EXPECT_EQ(distinctRows({listOf({1, 2, 3}), listOf({2, 3, 4}), listOf({10})}), 5U);
    EXPECT_EQ(distinctRows({listOf({kMin, 5, kMax}), listOf({5, kMax}), listOf({kMin})}), 3U);
    EXPECT_EQ(distinctRows({listOf({-3, -2}), listOf({-2, 0, 1})}), 4U);
}

TEST(IndexWords, OnlyAPhraseOfOneWordIsAnsweredByTheWordLists) {
    const struct {
        std::string folded;
        bool oneWord;
    } cases[] = {
        {"کتابخانه", true},
        {"نرم‌افزار", true},  // the zero-width non-joiner is part of words
        {"python3", true},
        {"ک", true},
        {"کتاب خانه", false},
        {" کتاب ", false},  // as exact search pads it
        {"wi-fi", false},
        {"50%", false},
        {"<p>", false},
        {"", false},
        {std::string("a\0b", 3), false},
        {"\xD9", false},  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(isOneWord(c.folded), c.oneWord) << c.folded;
}

TEST(IndexWords, WordsAreTheRunsBetweenPunctuationAndSpaces) {
    WordRowsBuilder b;
    b.add("<p>کتاب‌ها, python3-x</p>", 7);
    b.add("کتاب‌ها", 9);
    std::vector<std::string> words;
    for (const auto& [word, rows] : b.lists()) words.push_back(word);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"p", "python3", "x", "کتاب‌ها"}));
    EXPECT_EQ(decodeRowList(b.lists().find(std::string_view("کتاب‌ها"))->second.bytes()),
              (std::vector<std::int64_t>{7, 9}));
    EXPECT_EQ(decodeRowList(b.lists().find(std::string_view("p"))->second.bytes()),
              (std::vector<std::int64_t>{7}));
}

}  // namespace
}  // namespace zarvel::db
