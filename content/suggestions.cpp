#include "content/suggestions.h"

#include <cstdint>
#include <map>

#include "app/core/schema.h"
#include "app/db/query.h"
#include "app/db/search_index/title_list.h"

namespace zarvel::content {

std::optional<std::vector<Suggestion>> suggestionsFor(const db::Database& db, const Schema& schema,
                                                      const db::TitleList& titles,
                                                      std::string_view phrase) {
    const std::optional<std::vector<std::int64_t>> rows =
        titles.holding(phrase, kMaxSuggestions, kSuggestionBudget);
    if (!rows) return std::nullopt;
    std::vector<Suggestion> out;
    if (rows->empty()) return out;
    std::string list;
    for (const std::int64_t r : *rows) list += (list.empty() ? "" : ",") + std::to_string(r);
    db::Query q(db);
    // The rowids are numbers the index wrote.
    q.setSql("Select rowid as zarvel_row, " + schema.questionIdCol + ", " +
             schema.questionSubjectCol + ", " + schema.questionTitleCol + " from " +
             schema.questionsTable + " Where rowid in (" + list + ")");
    q.open();
    std::map<std::string, Suggestion> byRow;
    for (; !q.eof(); q.next()) {
        byRow[q.fieldAsText("zarvel_row")] = {q.fieldAsText(schema.questionIdCol),
                                              q.fieldAsText(schema.questionSubjectCol),
                                              q.fieldAsText(schema.questionTitleCol)};
    }
    for (const std::int64_t r : *rows) {
        if (auto it = byRow.find(std::to_string(r)); it != byRow.end())
            out.push_back(std::move(it->second));
    }
    return out;
}

std::string suggestionParameters(const Suggestion& s) {
    return "?id=" + s.subject + "?showId=" + s.id;
}

}  // namespace zarvel::content
