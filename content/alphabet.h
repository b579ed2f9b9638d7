#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zarvel::content {

// The 32 letters of the alphabet bar, numbered 1 to 32.
inline constexpr std::array<std::string_view, 32> alphabetLetters = {
    "ا", "ب", "پ", "ت", "ث", "ج", "چ", "ح", "خ", "د", "ذ", "ر", "ز", "ژ", "س", "ش",
    "ص", "ض", "ط", "ظ", "ع", "غ", "ف", "ق", "ک", "گ", "ل", "م", "ن", "و", "ه", "ي",
};

// Letter 1 also stands for alef with madda in the subject lookup.
inline constexpr std::string_view kAlefMadda = "آ";

inline bool isLetterNumber(std::int32_t n) {
    return n >= 1 && n <= 32;
}

// Letter n, or the empty text for a number outside 1 to 32 (only an edited address has one).
inline std::string_view letterAt(std::int32_t n) {
    return isLetterNumber(n) ? alphabetLetters[static_cast<std::size_t>(n - 1)]
                             : std::string_view{};
}

}  // namespace zarvel::content
