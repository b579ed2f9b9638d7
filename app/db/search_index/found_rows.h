#pragma once

#include <memory>
#include <string_view>

struct sqlite3;

namespace zarvel::db {

// The index's word lists in SQL (see word_lists.h), registered on the reader's connection once
// the index is attached there:
//   zarvel_word_lists_answer(phrase)  1 when the lists answer the phrase, else 0;
//   zarvel_found                      a table of one column, row: the rows of the index's parts
//                                     that hold a phrase, in rowid order, asked for with
//                                     WHERE phrase = ?.
inline constexpr std::string_view kWordListsAnswerFunction = "zarvel_word_lists_answer";
inline constexpr std::string_view kFoundRowsTable = "zarvel_found";

class WordLists;
void registerWordLists(sqlite3* db, const std::shared_ptr<WordLists>& lists);
// Takes both away again, with their hold on the lists.
void unregisterWordLists(sqlite3* db);

}  // namespace zarvel::db
