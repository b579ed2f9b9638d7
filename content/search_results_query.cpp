#include "content/search_results_query.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/schema.h"
#include "app/core/scope_list.h"
#include "app/db/database.h"
#include "app/db/index_phrase.h"
#include "app/db/query.h"
#include "app/db/search_sql.h"
#include "app/db/word_lists.h"

namespace zarvel::content {

namespace {

// The subject ids of a scope list, sorted, each once; nothing when it is no scope list.
std::optional<std::vector<std::int64_t>> scopeList(std::string_view scopeIds) {
    std::optional<std::vector<std::int64_t>> ids = parseScopeList(scopeIds);
    if (ids) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    return ids;
}

}  // namespace

// The index answers when it is attached, the phrase is one it can answer and the scope a
// list it can read (its word lists over every subject, else its trigrams); the scan answers
// everything else.
void setSearchResultsQuery(db::Query& query, const Schema& schema, std::string_view scopeIds,
                           const std::string& phrase) {
    const db::SearchColumns columns = db::searchColumnsOf(schema);
    const db::SearchIndexLayout* index = query.database().searchIndex();
    const std::optional<std::string> match = db::indexPhrase(phrase);
    // Over every subject the word lists find the rows without reading text, when they can; a
    // phrase of three characters is one trigram, which the trigrams answer alone, sooner.
    db::WordLists* words = query.database().wordLists();
    if (index != nullptr && words != nullptr && scopeIds == "-1" &&
        !(match && db::indexMatchIsExact(phrase)) && words->answers(phrase)) {
        db::setWordListSearch(query, columns, *index, phrase);
        return;
    }
    if (index != nullptr && match) {
        if (scopeIds == "-1") {
            db::setIndexedSearch(query, columns, *index, std::nullopt, *match, phrase);
            return;
        }
        if (const auto scope = scopeList(scopeIds)) {
            db::setIndexedSearch(query, columns, *index, scope, *match, phrase);
            return;
        }
    }
    db::setScanSearch(query, columns, scopeIds, phrase);
}

}  // namespace zarvel::content
