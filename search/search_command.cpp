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

void runSearch(const db::Database& db, const Schema& schema, ViewerState& state,
               content::PageDocument& document, std::int32_t scopeId,
               const std::function<void()>& fill) {
    document.scrollToOrigin();
    document.setInnerHtml("google", {});
    state.currentPage = 1;
    state.pageCount = 1;
    state.recordCount = 0;
    state.scopeIds.clear();
    state.searchMode = true;
    struct ClearFlag {
        ViewerState& s;
        ~ClearFlag() { s.searchMode = false; }
    } clearFlag{state};
    state.scopeIds = getAllChilds(db, schema, state, scopeId);
    fill();
}

}  // namespace zarvel::search
