#include "search/search_command.h"

#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "app/core/viewer_state.h"
#include "content/page_document.h"
#include "search/subtree.h"

namespace zarvel::search {

bool isSearchablePhrase(std::string_view boxText) {
    return text::characterCount(text::trim(boxText)) >= 2;
}

bool fitsSearchBox(std::string_view boxText) {
    return text::characterCount(boxText) <= kMaxPhraseCharacters;
}

SearchFlag::SearchFlag(SearchState& search) : search_(search) {
    search_.searchMode = true;
}

SearchFlag::~SearchFlag() {
    search_.searchMode = false;
}

SearchFlag startSearch(const db::Database& db, const Schema& schema, FillState& paging,
                       SearchState& search, content::PageDocument& document, std::int32_t scopeId) {
    document.scrollToOrigin();
    document.setInnerHtml("google", {});
    paging.currentPage = 1;
    paging.pageCount = 1;
    paging.recordCount = 0;
    search.scopeIds.clear();
    search.scopeIds = getAllChilds(db, schema, search, scopeId);
    return SearchFlag(search);
}

}  // namespace zarvel::search
