#pragma once

#include <string>

namespace zarvel {
struct Schema;
}

namespace zarvel::db {

// The tables and columns the search reads: the questions with their subject and the three
// searched columns, and the subject tree.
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

// All the names in one line, for telling indexes of different columns apart.
std::string namesOf(const SearchColumns& columns);

}  // namespace zarvel::db
