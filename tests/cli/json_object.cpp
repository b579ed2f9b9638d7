/*
 * Parses a flat JSON object of strings in one pass from left to right, giving up at the first
 * thing that does not fit. parseJsonObject checks the encoding, then drives a Reader through the
 * braces, keys, colons and commas. The Reader holds the position that its methods share and move
 * forward. No method steps back after a failure, so a failed read has to end the whole parse, as
 * it does here.
 */
#include "tests/cli/json_object.h"

#include "app/core/utf8.h"

namespace zarvel::testing {

namespace {

// Keeps a view and not a copy, so the text must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    void space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Skips white space first, and keeps that skip even when the character does not match; the
    // caller can then try another one at the same place.
    bool take(char c) {
        space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        space();
        return pos_ == s_.size();
    }

    std::optional<unsigned> hex4() {
        // Checked once for all four digits, so the loop can read without looking at the end again.
        if (pos_ + 4 > s_.size()) return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 0xE, 0xE9.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }

    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return out;
            // The cast matters where char is signed: bytes of UTF-8 sequences would be negative
            // there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return std::nullopt;
            switch (s_[pos_++]) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    auto v = hex4();
                    if (!v) return std::nullopt;
                    char32_t cp = *v;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                            return std::nullopt;
                        pos_ += 2;
                        auto low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return std::nullopt;
                    }
                    text::appendCodePoint(out, cp);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> parseJsonObject(std::string_view text) {
    // Done first because string() copies bytes other than escapes as they are, without looking at
    // their encoding.
    if (!text::isValidUtf8(text)) return std::nullopt;
    Reader r(text);
    std::map<std::string, std::string> object;
    if (!r.take('{')) return std::nullopt;
    if (!r.take('}')) {
        do {
            // After a comma a key must follow, so a comma before the closing brace is refused
            // here.
            auto key = r.string();
            if (!key || !r.take(':')) return std::nullopt;
            auto value = r.string();
            // emplace does not insert a key that is already there, which turns a duplicate key
            // into a failure.
            if (!value || !object.emplace(*key, *value).second) return std::nullopt;
        } while (r.take(','));
        if (!r.take('}')) return std::nullopt;
    }
    if (!r.atEnd()) return std::nullopt;
    return object;
}

}  // namespace zarvel::testing
