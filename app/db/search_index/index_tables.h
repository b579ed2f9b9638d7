#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel::db {

// The tables of a search index file. Besides one FTS5 table for each part:
//   zarvel_key            what the file was made from (see cache_key.h)
//   zarvel_parts          part number, its FTS5 table, whether it holds the remaining rows
//   zarvel_part_subjects  each subject's part
//   odd_rows              the rows the scan searches (see SearchIndexLayout::oddRows)
//   zarvel_words          the runs of the parts' rows (see index_words.h), sorted, each ended
//                         by a zero byte, in chunks: chunk number, the first run's number, runs
//   zarvel_word_rows      run number, the rows that hold the run (see row_list.h)
//   zarvel_word_places    run number, its places in each of those rows

// Raised whenever the build writes something different, so that older files are rebuilt.
inline constexpr int kIndexFormatVersion = 4;

inline constexpr std::string_view kIndexKeyTable = "zarvel_key";
inline constexpr std::string_view kPartsTable = "zarvel_parts";
inline constexpr std::string_view kPartSubjectsTable = "zarvel_part_subjects";
inline constexpr std::string_view kOddRowsTable = "odd_rows";
inline constexpr std::string_view kWordsTable = "zarvel_words";
inline constexpr std::string_view kWordRowsTable = "zarvel_word_rows";
inline constexpr std::string_view kWordPlacesTable = "zarvel_word_places";

// The three searched columns, folded, with nothing but the index kept: the rows themselves
// stay in the database, found by rowid. Only which rows hold each trigram, without positions
// (detail=none): a fifth of the size with positions, and smaller than the database. A phrase
// of three characters is one trigram, answered by the index alone; a longer one gives the rows
// that hold all of its trigrams, which the search then tests as the scan does.
inline constexpr std::string_view kFtsTable =
    "fts5(title, question, answer, content='', columnsize=0, detail=none,"
    " tokenize='trigram case_sensitive 1')";

inline std::string partTable(std::size_t part) {
    return "zarvel_text_" + std::to_string(part);
}

}  // namespace zarvel::db
