#include "server/web_query.h"

#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "content/page_address.h"

namespace zarvel::server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::int32_t wholeNumber(std::string_view name, const std::string& value) {
    // An empty value reads as 0, as in the desktop pages.
    if (value.empty()) return 0;
    std::int32_t n = 0;
    if (!text::tryToInt32(value, n)) {
        throw BadLink(std::string("The parameter ").append(name).append(" is not a whole number"));
    }
    return n;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace,
                                         std::string_view keptEncoded) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            const char decoded = static_cast<char>(hi * 16 + lo);
            if (keptEncoded.find(decoded) != std::string_view::npos) {
                out.append(text.substr(i, 3));
            } else {
                out += decoded;
            }
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

WebQuery parseWebQuery(std::string_view target) {
    WebQuery q;
    const std::size_t start = target.find('?');
    if (start == std::string_view::npos) return q;
    const std::string_view all = target.substr(start + 1);

    // The page's address is what is left once the search's own parameters are taken out: the
    // engine reads it as the window reads its address, so "?id=5id=6" is subject 56 there too.
    std::string address = "?";
    bool seenPhrase = false, seenScope = false, seenExact = false;
    for (std::size_t pos = 0; pos <= all.size();) {
        std::size_t end = all.find_first_of("?&", pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view separator = pos == 0 ? "" : all.substr(pos - 1, 1);
        const std::string_view item = all.substr(pos, end - pos);
        pos = end + 1;

        const std::size_t eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        if (eq == std::string_view::npos ||
            (name != "phrase" && name != "scope" && name != "exact")) {
            address.append(separator).append(item);
            continue;
        }
        const std::optional<std::string> value = percentDecode(item.substr(eq + 1), true);
        if (!value || !text::isValidUtf8(*value)) {
            throw BadLink(
                std::string("The parameter ").append(name).append(" is not readable text"));
        }
        if (name == "phrase" && !seenPhrase) {
            seenPhrase = true;
            if (text::characterCount(*value) > kMaxPhraseCharacters) {
                throw PhraseTooLong("The search phrase is longer than " +
                                    std::to_string(kMaxPhraseCharacters) + " characters");
            }
            q.phrase = *value;
        } else if (name == "scope" && !seenScope) {
            seenScope = true;
            q.scope = value->empty() ? -1 : wholeNumber(name, *value);
        } else if (name == "exact" && !seenExact) {
            seenExact = true;
            q.exact = !value->empty() && *value != "0";
        }
    }

    // Escapes decoded as a browser shows its address, but an encoded "?" stays one: it never
    // starts a parameter.
    std::optional<std::string> decoded = percentDecode(address, false, "?");
    if (!decoded || !text::isValidUtf8(*decoded)) {
        throw BadLink("The page's parameters are not readable text");
    }
    content::PageParameters page = content::readPageParameters(*decoded);
    if (!content::hasWholeNumbers(page)) {
        throw BadLink("A page parameter of " + *decoded + " is not a whole number");
    }
    q.parameters = std::move(*decoded);
    q.hasId = q.parameters.find("?id") != std::string::npos;
    q.id = page.idNumber();
    q.hasShowId = page.showIdNumber() != 0;
    q.page = std::move(page);
    return q;
}

std::string searchLinkSuffix(const WebQuery& query) {
    if (!query.phrase) return {};
    std::string s = "?phrase=" + text::percentEncode(*query.phrase);
    s += "?scope=" + std::to_string(query.scope);
    if (query.exact) s += "?exact=1";
    return s;
}

}  // namespace zarvel::server
