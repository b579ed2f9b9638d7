#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads one code point at pos and advances pos; malformed bytes give U+FFFD, one byte at a time.
char32_t nextCodePoint(std::string_view s, std::size_t& pos);

void appendCodePoint(std::string& out, char32_t cp);

// Characters, not bytes.
std::size_t characterCount(std::string_view s);

// The first n characters of s.
std::string_view leftCharacters(std::string_view s, std::size_t n);

bool isValidUtf8(std::string_view s);

}  // namespace zarvel::text
