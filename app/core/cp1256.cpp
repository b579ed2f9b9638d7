#include "app/core/cp1256.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "app/core/utf8.h"

namespace zarvel::text {

namespace {

// Code points of bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039,
    0x0152, 0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
    0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// The UTF-8 of each upper-half byte (two or three bytes), ready to copy.
struct Utf8Bytes {
    std::array<char, 3> bytes{};
    std::size_t size = 0;
};

constexpr std::array<Utf8Bytes, 128> kHighHalfUtf8 = [] {
    std::array<Utf8Bytes, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char32_t cp = kHighHalf[i];
        if (cp < 0x800) {
            t[i].bytes = {static_cast<char>(0xC0 | (cp >> 6)),
                          static_cast<char>(0x80 | (cp & 0x3F)), 0};
            t[i].size = 2;
        } else {
            t[i].bytes = {static_cast<char>(0xE0 | (cp >> 12)),
                          static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
            t[i].size = 3;
        }
    }
    return t;
}();

// The upper half sorted by code point, for the way back.
struct ByteOf {
    char16_t cp;
    unsigned char byte;
};

constexpr std::array<ByteOf, 128> kByCodePoint = [] {
    std::array<ByteOf, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
    }
    std::sort(t.begin(), t.end(), [](ByteOf a, ByteOf b) { return a.cp < b.cp; });
    return t;
}();

static_assert(std::adjacent_find(kByCodePoint.begin(), kByCodePoint.end(),
                                 [](ByteOf a, ByteOf b) { return a.cp == b.cp; }) ==
                  kByCodePoint.end(),
              "every upper-half byte has its own code point");

// The Arabic block, where nearly every character of a page falls: its byte, or 0.
constexpr std::array<unsigned char, 256> kArabicBlock = [] {
    std::array<unsigned char, 256> t{};
    for (const ByteOf& e : kByCodePoint) {
        if (e.cp >= 0x0600 && e.cp < 0x0700) t[e.cp - 0x0600] = e.byte;
    }
    return t;
}();

// The byte of a non-ASCII code point, or 0 when Windows-1256 lacks it.
unsigned char byteOf(char32_t cp) {
    if (cp >= 0x0600 && cp < 0x0700) return kArabicBlock[cp - 0x0600];
    if (cp > 0xFFFF) return 0;
    const auto it = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), cp,
                                     [](ByteOf e, char32_t c) { return e.cp < c; });
    return it != kByCodePoint.end() && it->cp == cp ? it->byte : 0;
}

// The length of the ASCII run at the start of s; text is mostly long runs of markup.
std::size_t asciiRun(const char* s, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

std::string decodeCp1256(std::string_view bytes) {
    const char* in = bytes.data();
    const std::size_t n = bytes.size();
    // Measured first, so that the text is allocated once and never moved.
    std::size_t size = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = asciiRun(in + i, n - i);
        size += run;
        i += run;
        if (i < n) size += kHighHalfUtf8[static_cast<unsigned char>(in[i++]) - 0x80].size;
    }
    // Two bytes to spare, so that each character's UTF-8 is copied as three bytes at once.
    std::string out(size + 2, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = asciiRun(in + i, n - i);
        std::memcpy(o, in + i, run);
        o += run;
        i += run;
        if (i < n) {
            const Utf8Bytes& u = kHighHalfUtf8[static_cast<unsigned char>(in[i++]) - 0x80];
            std::memcpy(o, u.bytes.data(), 3);
            o += u.size;
        }
    }
    out.resize(size);
    return out;
}

std::string encodeCp1256(std::string_view utf8) {
    const char* in = utf8.data();
    const std::size_t n = utf8.size();
    std::string out;
    out.reserve(n);
    for (std::size_t pos = 0; pos < n;) {
        const std::size_t run = asciiRun(in + pos, n - pos);
        out.append(in + pos, run);
        pos += run;
        if (pos == n) break;
        char32_t cp;
        const auto lead = static_cast<unsigned char>(in[pos]);
        const auto next = pos + 1 < n ? static_cast<unsigned char>(in[pos + 1]) : 0;
        if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80) {
            // Two bytes, never overlong from 0xC2 on: the Arabic letters.
            cp = (char32_t{lead & 0x1Fu} << 6) | (next & 0x3F);
            pos += 2;
        } else {
            cp = nextCodePoint(utf8, pos);
        }
        if (const unsigned char b = byteOf(cp); b != 0) {
            out += static_cast<char>(b);
        } else {
            out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ';';
        }
    }
    return out;
}

}  // namespace zarvel::text
