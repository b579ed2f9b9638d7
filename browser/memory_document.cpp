#include "browser/memory_document.h"

#include <algorithm>

#include "app/core/failure.h"
#include "app/core/text_rules.h"

namespace zarvel::browser {

bool elementIdMatches(std::string_view elementId, std::string_view sought) {
    return text::equalsIgnoringAsciiCase(elementId, sought);
}

MemoryDocument::MemoryDocument(std::string_view html, std::string address)
    : address_(std::move(address)) {
    if (html.empty()) throw Failure("Invalid HTML document");
    const std::string lowered = text::lowerAscii(html);
    const std::size_t body = lowered.find("<body");
    if (body == std::string::npos) throw Failure("Can't find <body> element");
    // Tags after the body's own (its id does not count); script texts hold no elements.
    for (std::size_t pos = lowered.find('>', body); pos != std::string::npos;) {
        const std::size_t open = lowered.find('<', pos);
        if (open == std::string::npos) break;
        if (lowered.compare(open, 7, "<script") == 0) {
            pos = lowered.find("</script", open);
            continue;
        }
        const std::size_t close = lowered.find('>', open);
        if (close == std::string::npos) break;
        const std::size_t at = lowered.find(" id=", open);
        if (at != std::string::npos && at < close) {
            std::size_t begin = at + 4;
            std::size_t end = close;
            if (lowered[begin] == '"' || lowered[begin] == '\'') {
                end = std::min(close, lowered.find(lowered[begin], begin + 1));
                ++begin;
            } else {
                end = std::min(close, lowered.find(' ', begin));
            }
            elements_.emplace_back(std::string(html.substr(begin, end - begin)), std::string{});
        }
        pos = close;
    }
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
