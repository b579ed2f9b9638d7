#include "app/core/page_elements.h"

#include <algorithm>

#include "app/core/cp1256.h"
#include "app/core/text_rules.h"

namespace zarvel {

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

template <class Decode>
PageElements elementsOf(std::string_view html, Decode decode) {
    PageElements out;
    if (html.empty()) {
        out.fault = "Invalid HTML document";
        return out;
    }
    const std::size_t body = findIgnoringCase(html, "<body", 0);
    if (body == std::string::npos) {
        out.fault = "Can't find <body> element";
        return out;
    }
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
            out.ids.push_back(decode(html.substr(begin, end - begin)));
        }
        pos = close;
    }
    return out;
}

}  // namespace

PageElements pageElementsOf(std::string_view html) {
    return elementsOf(html, [](std::string_view id) { return std::string(id); });
}

PageElements pageElementsOfCp1256(std::string_view bytes) {
    return elementsOf(bytes, [](std::string_view id) { return text::decodeCp1256(id); });
}

}  // namespace zarvel
