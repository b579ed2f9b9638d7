#include "app/db/jet4_text.h"

#include "app/db/little_endian.h"

namespace zarvel::db {

namespace {

// Writes UTF-16 code units as UTF-8 into a buffer sized for the worst case (three bytes a
// unit); a surrogate without its partner becomes U+FFFD.
class Utf8Writer {
public:
    explicit Utf8Writer(char* out) : begin_(out), out_(out) {}

    void unit(char16_t u) {
        if (high_ == 0) {
            // Most text is ASCII or Persian: one or two bytes.
            if (u < 0x80) {
                *out_++ = char(u);
                return;
            }
            if (u < 0x800) {
                out_[0] = char(0xC0 | (u >> 6));
                out_[1] = char(0x80 | (u & 0x3F));
                out_ += 2;
                return;
            }
        } else {
            const char16_t high = high_;
            high_ = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                put(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
                return;
            }
            put(0xFFFD);
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            high_ = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }

    // The bytes written.
    std::size_t finish() {
        if (high_ != 0) put(0xFFFD);
        high_ = 0;
        return std::size_t(out_ - begin_);
    }

private:
    void put(char32_t cp) {
        if (cp < 0x80) {
            *out_++ = char(cp);
        } else if (cp < 0x800) {
            *out_++ = char(0xC0 | (cp >> 6));
            *out_++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out_++ = char(0xE0 | (cp >> 12));
            *out_++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out_++ = char(0x80 | (cp & 0x3F));
        } else {
            *out_++ = char(0xF0 | (cp >> 18));
            *out_++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out_++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out_++ = char(0x80 | (cp & 0x3F));
        }
    }

    char* begin_;
    char* out_;
    char16_t high_ = 0;
};

}  // namespace

void decodeJet4Text(const unsigned char* p, std::size_t n, std::string& out) {
    // At most one unit a byte when compressed, three UTF-8 bytes a unit.
    out.resize(3 * n + 4);
    Utf8Writer writer(out.data());
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                writer.unit(p[i]);
                ++i;
            } else if (i + 1 < n) {
                writer.unit(char16_t(le16(p + i)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2) writer.unit(char16_t(le16(p + i)));
    }
    out.resize(writer.finish());
}

}  // namespace zarvel::db
