#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvel::text {

// Drops every character whose code is 32 or less from both ends.
std::string_view trim(std::string_view s);

// Every occurrence of pattern, scanning from the left, without overlaps and without looking
// again at inserted text; an empty pattern changes nothing.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view with);

// The same rule with the occurrences sought in `searched`, a text of the same length as `text`
// (a folded copy of it): each occurrence becomes what `make` returns for the original text there.
template <class Make>
std::string replaceEach(std::string_view text, std::string_view searched, std::string_view pattern,
                        Make make) {
    if (pattern.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = searched.find(pattern); at != std::string_view::npos;
         at = searched.find(pattern, from)) {
        out.append(text.substr(from, at - from));
        out.append(make(text.substr(at, pattern.size())));
        from = at + pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

// Names compared as SQL and INI names are: Latin letters without regard to case, all else
// byte for byte.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view s);

// Percent-encoding ("%2F", capital hex digits) of every byte but letters, digits, "-._~" and
// the characters of `alsoKept`.
std::string percentEncode(std::string_view text, std::string_view alsoKept = {});

// A decimal text ("-12", "+7", "345") to a signed 32-bit integer; anything else fails.
std::int32_t toInt32(std::string_view s);

// The same without throwing, for callers that decide themselves what a bad number means.
bool tryToInt32(std::string_view s, std::int32_t& out);

}  // namespace zarvel::text
