#include "content/search_results_query.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/schema.h"
#include "app/core/scope_list.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/search_index/index_phrase.h"
#include "app/db/search_index/search_sql.h"
#include "app/db/search_index/word_lists.h"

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
SearchWay searchWay(const db::Database& db, std::string_view scopeIds, const std::string& phrase) {
    if (db.searchIndex() == nullptr) return SearchWay::Scan;
    const std::optional<std::string> match = db::indexPhrase(phrase, db.folding());
    // Over every subject the word lists find the rows without reading text, when they can; a
    // phrase of three characters is one trigram, which the trigrams answer alone, sooner.
    db::WordLists* words = db.wordLists();
    if (words != nullptr && scopeIds == "-1" &&
        !(match && db::indexMatchIsExact(phrase, db.folding())) && words->answers(phrase)) {
        return SearchWay::WordLists;
    }
    if (match && (scopeIds == "-1" || scopeList(scopeIds))) return SearchWay::Trigrams;
    return SearchWay::Scan;
}

void setSearchResultsQuery(db::Query& query, const Schema& schema, std::string_view scopeIds,
                           const std::string& phrase) {
    const db::SearchColumns columns = db::searchColumnsOf(schema);
    const db::SearchIndexLayout* index = query.database().searchIndex();
    switch (searchWay(query.database(), scopeIds, phrase)) {
        case SearchWay::WordLists:
            db::setWordListSearch(query, columns, *index, phrase);
            return;
        case SearchWay::Trigrams:
            db::setIndexedSearch(query, columns, *index,
                                 scopeIds == "-1" ? std::nullopt : scopeList(scopeIds),
                                 *db::indexPhrase(phrase, query.database().folding()), phrase);
            return;
        case SearchWay::Scan:
            db::setScanSearch(query, columns, scopeIds, phrase);
            return;
    }
}

}  // namespace zarvel::content
