#include "browser/memory_document.h"

#include "app/core/failure.h"
#include "app/core/text_rules.h"

namespace zarvel::browser {

bool elementIdMatches(std::string_view elementId, std::string_view sought) {
    return text::equalsIgnoringAsciiCase(elementId, sought);
}

MemoryDocument::MemoryDocument(std::string_view html, std::string address)
    : MemoryDocument(pageElementsOf(html), std::move(address)) {}

MemoryDocument::MemoryDocument(const PageElements& elements, std::string address)
    : address_(std::move(address)) {
    if (!elements.fault.empty()) throw Failure(elements.fault);
    for (const std::string& id : elements.ids) elements_.emplace_back(id, std::string{});
}

void MemoryDocument::setInnerHtml(std::string_view id, std::string html, Done done) {
    bool found = false;
    for (auto& [elementId, inner] : elements_) {
        if (elementIdMatches(elementId, id)) {
            inner = std::move(html);
            found = true;
            break;
        }
    }
    if (done) done(found);
}

std::string MemoryDocument::innerHtml(std::string_view id) const {
    for (const auto& [elementId, inner] : elements_) {
        if (elementIdMatches(elementId, id)) return inner;
    }
    return {};
}

}  // namespace zarvel::browser
