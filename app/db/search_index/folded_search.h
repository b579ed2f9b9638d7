#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "app/core/phrase_finder.h"
#include "app/core/search_rule.h"

namespace zarvel::db {

// The letters rule of the search, made fast: whether text::foldForSearch(haystack) contains
// the folded phrase. The haystack is never copied or folded as a whole. The search looks for one
// byte of the phrase that folding leaves alone (or for the few raw bytes that fold into it) with
// memchr, and folds only the windows around what it finds.
class FoldedNeedle {
public:
    explicit FoldedNeedle(std::string_view phrase);

    const std::string& folded() const { return needle_; }
    bool foundIn(std::string_view haystack) const;

private:
    bool matchesAt(std::string_view haystack, std::size_t start) const;

    std::string needle_;
    std::size_t anchor_ = 0;              // the byte of the needle that memchr looks for
    std::array<unsigned char, 3> raw_{};  // the raw bytes that fold into the needle's anchor
    std::size_t rawCount_ = 0;
    bool impossible_ = false;  // the needle holds a byte that no folded text holds
};

// The phrase of a search under either rule, made once for every row it is tested on.
class SearchNeedle {
public:
    SearchNeedle(std::string_view phrase, text::SearchFolding folding);
    bool foundIn(std::string_view haystack) const;

private:
    std::variant<FoldedNeedle, text::PhraseFinder> needle_;
};

}  // namespace zarvel::db
