/*
 * Trims, replaces, compares, lower-cases, percent-encodes and parses text byte by byte, without a
 * locale, so the bytes of multi-byte UTF-8 characters pass through case folding unchanged.
 * Comparison and lower-casing share one folding helper and so agree on which letters are equal.
 * Number parsing is done once, in the form that reports failure by its result; the throwing form
 * wraps it. No state is kept between calls.
 */
#include "app/core/text_rules.h"

#include <charconv>
#include <limits>

#include "app/core/failure.h"

namespace zarvel::text {

// The result is a view into the caller's storage and must not outlive it; text of nothing but
// blanks gives an empty view.
std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && static_cast<unsigned char>(s[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 32) --end;
    return s.substr(begin, end - begin);
}

std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view with) {
    return replaceEach(text, text, pattern, [with](std::string_view) { return with; });
}

namespace {

char lowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAsciiChar(a[i]) != lowerAsciiChar(b[i])) return false;
    }
    return true;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAsciiChar(c);
    return out;
}

std::string percentEncode(std::string_view text, std::string_view alsoKept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that a byte such as 0xD9 gives table index 13 for its high half, not a
        // negative one.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          alsoKept.find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

bool tryToInt32(std::string_view s, std::int32_t& out) {
    if (s.empty()) return false;
    std::string_view digits = s;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    std::int64_t magnitude = 0;
    for (const char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
        // Checking after every digit keeps long input from overflowing 64 bits. The limit is one
        // above the 32-bit maximum so that "-2147483648" gets through.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Turns away "2147483648" without a minus sign; `out` is still untouched here, as on every
    // failure.
    if (value > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::int32_t toInt32(std::string_view s) {
    std::int32_t value = 0;
    if (!tryToInt32(s, value)) {
        throw Failure("'" + std::string(s) + "' is not a valid integer value");
    }
    return value;
}

}  // namespace zarvel::text
