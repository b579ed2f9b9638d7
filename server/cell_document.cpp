#include "server/cell_document.h"

#include "browser/memory_document.h"

namespace zarvel::server {

void CellDocument::setInnerHtml(std::string_view id, std::string html, Done done) {
    bool found = true;
    if (browser::elementIdMatches("page_content", id)) {
        pageContent_ = std::move(html);
    } else if (browser::elementIdMatches("google", id)) {
        google_ = std::move(html);
    } else {
        found = false;
    }
    if (done) done(found);
}

}  // namespace zarvel::server
