#include "app/core/json_text.h"

#include <cstdio>

#include "app/core/utf8.h"

namespace zarvel::text {

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (std::size_t pos = 0; pos < s.size();) {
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
                } else {
                    appendCodePoint(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace zarvel::text
