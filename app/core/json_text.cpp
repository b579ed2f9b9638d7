#include "app/core/json_text.h"

#include <cstdio>

#include "app/core/utf8.h"

namespace zarvel::text {

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (std::size_t pos = 0; pos < s.size();) {
        // Bytes that stand for themselves, taken a run at a time.
        const std::size_t from = pos;
        while (pos < s.size()) {
            const auto b = static_cast<unsigned char>(s[pos]);
            if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
            ++pos;
        }
        out.append(s.substr(from, pos - from));
        if (pos == s.size()) break;
        const std::size_t start = pos;
        const char32_t cp = nextCodePoint(s, pos);
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (cp < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
                    out += buf;
                } else if (cp == kReplacementCharacter) {
                    // Bytes that are not UTF-8 come out as the replacement character.
                    appendCodePoint(out, cp);
                } else {
                    out.append(s.substr(start, pos - start));
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace zarvel::text
