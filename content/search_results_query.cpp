#include "search_results_query.h"

#include "query.h"
#include "schema.h"

namespace zarvel::content {

void setSearchResultsQuery(db::Query& query, const Schema& schema, std::string_view scopeIds,
                           const std::string& phrase) {
    std::string sql = "Select * from " + schema.questionsTable + " Where ";
    if (scopeIds != "-1") {
        // The list holds only whole numbers that the subtree walk wrote.
        sql += schema.questionSubjectCol + " in (" + std::string(scopeIds) + ") and ";
    }
    sql += "(zarvel_contains(`" + schema.questionTitleCol + "`, ?) or zarvel_contains(`" +
           schema.questionTextCol + "`, ?) or zarvel_contains(`" + schema.questionAnswerCol +
           "`, ?))";
    query.setSql(std::move(sql));
    for (int i = 0; i < 3; ++i)
        query.addParameter(phrase);
}

}  // namespace zarvel::content
