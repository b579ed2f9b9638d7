#include "browser/memory_document.h"

#include <algorithm>

#include "app/core/failure.h"
#include "app/core/text_rules.h"

namespace zarvel::browser {

bool elementIdMatches(std::string_view elementId, std::string_view sought) {
    return text::equalsIgnoringAsciiCase(elementId, sought);
}

namespace {

// The first place from `from` on where `lowered` (lower-case ASCII, not starting with a letter)
// stands in `html`, Latin letters in any case; the page is searched as it is, without a
// lower-cased copy of it.
std::size_t findIgnoringCase(std::string_view html, std::string_view lowered, std::size_t from) {
    for (std::size_t at = html.find(lowered.front(), from); at != std::string_view::npos;
         at = html.find(lowered.front(), at + 1)) {
        if (text::equalsIgnoringAsciiCase(html.substr(at, lowered.size()), lowered)) return at;
    }
    return std::string_view::npos;
}

}  // namespace

MemoryDocument::MemoryDocument(std::string_view html, std::string address)
    : address_(std::move(address)) {
    if (html.empty()) throw Failure("Invalid HTML document");
    const std::size_t body = findIgnoringCase(html, "<body", 0);
    if (body == std::string::npos) throw Failure("Can't find <body> element");
    // Tags after the body's own (its id does not count); script texts hold no elements.
    for (std::size_t pos = html.find('>', body); pos != std::string::npos;) {
        const std::size_t open = html.find('<', pos);
        if (open == std::string::npos) break;
        if (text::equalsIgnoringAsciiCase(html.substr(open, 7), "<script")) {
            pos = findIgnoringCase(html, "</script", open);
            continue;
        }
        const std::size_t close = html.find('>', open);
        if (close == std::string::npos) break;
        // Within the tag only: " id=" holds no ">".
        const std::size_t at = findIgnoringCase(html.substr(0, close), " id=", open);
        if (at != std::string::npos) {
            std::size_t begin = at + 4;
            std::size_t end = close;
            if (html[begin] == '"' || html[begin] == '\'') {
                end = std::min(close, html.find(html[begin], begin + 1));
                ++begin;
            } else {
                end = std::min(close, html.find(' ', begin));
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
