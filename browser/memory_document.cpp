#include "memory_document.h"

#include <cctype>

#include "failure.h"

namespace zarvel::browser {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool elementIdMatches(std::string_view elementId, std::string_view sought) {
    return lower(elementId) == lower(sought);
}

MemoryDocument::MemoryDocument(std::string_view html, std::string address)
    : address_(std::move(address)) {
    if (html.empty())
        throw Failure("Invalid HTML document");
    const std::string text = lower(html);
    const std::size_t body = text.find("<body");
    if (body == std::string::npos)
        throw Failure("Can't find <body> element");
    // The body's own id does not count: start after its tag.
    std::size_t pos = text.find('>', body);
    while (pos != std::string::npos) {
        const std::size_t at = text.find(" id=", pos);
        if (at == std::string::npos)
            break;
        std::size_t begin = at + 4;
        std::size_t end = std::string::npos;
        if (begin < text.size() && (text[begin] == '"' || text[begin] == '\'')) {
            end = text.find(text[begin], begin + 1);
            ++begin;
        } else {
            end = text.find_first_of(" >", begin);
        }
        if (end == std::string::npos)
            break;
        elements_.emplace_back(std::string(html.substr(begin, end - begin)), std::string{});
        pos = end;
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
    if (done)
        done(found);
}

std::string MemoryDocument::innerHtml(std::string_view id) const {
    for (const auto& [elementId, inner] : elements_) {
        if (elementIdMatches(elementId, id))
            return inner;
    }
    return {};
}

}  // namespace zarvel::browser
