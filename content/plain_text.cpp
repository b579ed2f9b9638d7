#include "content/plain_text.h"

#include <array>
#include <utility>

#include "app/core/utf8.h"

namespace zarvel::content {

namespace {

// The named references that Persian text uses besides the markup's own.
constexpr std::array<std::pair<std::string_view, char32_t>, 10> kNamed = {{
    {"amp", U'&'},
    {"lt", U'<'},
    {"gt", U'>'},
    {"quot", U'"'},
    {"apos", U'\''},
    {"nbsp", U' '},
    {"zwnj", U'\u200C'},
    {"zwj", U'\u200D'},
    {"lrm", U'\u200E'},
    {"rlm", U'\u200F'},
}};

// Tags that part words, as the lines and cells they make would.
bool partsWords(std::string_view tag) {
    std::size_t n = 0;
    if (n < tag.size() && tag[n] == '/') ++n;
    std::string name;
    for (; n < tag.size() && name.size() < 10; ++n) {
        const char c = tag[n];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) break;
        name += static_cast<char>(c | 0x20);
    }
    for (const std::string_view block : {"br", "p", "div", "td", "th", "tr", "li", "table", "h1",
                                         "h2", "h3", "h4", "h5", "h6", "hr", "ul", "ol"}) {
        if (name == block) return true;
    }
    return false;
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\u00A0';
}

// The character of the reference at `at` ("&...;"), and its length; nothing for a "&" that
// starts none.
std::pair<char32_t, std::size_t> reference(std::string_view s, std::size_t at) {
    const std::size_t end = s.find(';', at);
    if (end == std::string_view::npos || end - at > 10) return {0, 0};
    const std::string_view name = s.substr(at + 1, end - at - 1);
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        char32_t value = 0;
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return {0, 0};
        for (const char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) return {0, 0};
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
            if (value > 0x10FFFF) return {0, 0};
        }
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) value = text::kReplacementCharacter;
        return {value, end - at + 1};
    }
    for (const auto& [n, c] : kNamed) {
        if (n == name) return {c, end - at + 1};
    }
    return {0, 0};
}

}  // namespace

std::string plainText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    bool space = false;  // a space is owed before the next character
    const auto put = [&](char32_t c) {
        if (isSpace(c)) {
            space = !out.empty();
            return;
        }
        if (space) out += ' ';
        space = false;
        text::appendCodePoint(out, c);
    };
    for (std::size_t pos = 0; pos < html.size();) {
        if (html[pos] == '<') {
            const std::size_t close = html.find('>', pos);
            if (close == std::string_view::npos) break;
            if (partsWords(html.substr(pos + 1, close - pos - 1))) put(U' ');
            pos = close + 1;
            continue;
        }
        if (html[pos] == '&') {
            const auto [c, length] = reference(html, pos);
            if (length > 0) {
                put(c);
                pos += length;
                continue;
            }
        }
        put(text::nextCodePoint(html, pos));
    }
    return out;
}

std::string shortened(std::string_view text, std::size_t limit) {
    if (text::characterCount(text) <= limit || limit < 2) return std::string(text);
    std::string_view head = text::leftCharacters(text, limit - 1);
    const std::size_t space = head.find_last_of(' ');
    if (space != std::string_view::npos && space > head.size() / 2) head = head.substr(0, space);
    while (!head.empty() && (head.back() == ' ' || head.back() == ',')) head.remove_suffix(1);
    std::string out(head);
    out += "…";
    return out;
}

}  // namespace zarvel::content
