/*
 * Decodes and encodes UTF-8, with one decoder behind counting, cutting and validation, so that all
 * three agree on where a character ends. Its callers loop while the position is inside the text,
 * which the decoder requires; each call moves at least one byte, so the loops end even on
 * malformed input. Encoding does no checking of its own.
 */
#include "app/core/utf8.h"

namespace zarvel::text {

namespace {

int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they count as malformed.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    const int len = sequenceLength(lead);
    if (len == 1) {
        ++pos;
        return lead;
    }
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return kReplacementCharacter;
    }
    // Drops the length bits of the lead: for three bytes 0x7F >> 3 is 0x0F, so 0xE2 leaves 2.
    char32_t cp = lead & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead is skipped, so the bytes C3 41 give U+FFFD and then "A".
            ++pos;
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Two-byte overlongs were already turned away by their lead.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += len;
    return cp;
}

void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t characterCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < s.size(); ++count) nextCodePoint(s, pos);
    return count;
}

// The cut falls between decoded characters; an n beyond the end returns the whole text.
std::string_view leftCharacters(std::string_view s, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < s.size(); ++i) nextCodePoint(s, pos);
    return s.substr(0, pos);
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t before = pos;
        if (nextCodePoint(s, pos) == kReplacementCharacter) {
            // U+FFFD itself is valid when it was spelled out in full.
            if (pos - before != 3) return false;
        }
    }
    return true;
}

}  // namespace zarvel::text
