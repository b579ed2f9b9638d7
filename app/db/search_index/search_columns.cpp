#include "app/db/search_index/search_columns.h"

#include "app/core/schema.h"

namespace zarvel::db {

SearchColumns searchColumnsOf(const Schema& schema) {
    return {schema.questionsTable,  schema.questionSubjectCol, schema.questionTitleCol,
            schema.questionTextCol, schema.questionAnswerCol,  schema.subjectsTable,
            schema.subjectIdCol,    schema.subjectParentCol};
}

std::string namesOf(const SearchColumns& c) {
    return c.questionsTable + "." + c.subjectCol + "." + c.titleCol + "." + c.textCol + "." +
           c.answerCol + "/" + c.subjectsTable + "." + c.subjectIdCol + "." + c.subjectParentCol;
}

}  // namespace zarvel::db
