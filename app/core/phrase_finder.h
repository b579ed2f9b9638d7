#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/search_rule.h"

namespace zarvel::text {

// Finds a phrase in text by the full rule (search_rule.h), on the text as it is stored: the
// text is never folded as a whole. A gap of the phrase takes the spaces of the text greedily,
// which is the only way: what follows a gap is never a space.
class PhraseFinder {
public:
    explicit PhraseFinder(const PhrasePattern& pattern);
    explicit PhraseFinder(std::string_view phrase) : PhraseFinder(phrasePattern(phrase)) {}

    bool empty() const { return elements_.empty(); }

    // Whether the text holds the phrase: from the phrase's rarest character, found by memchr,
    // matched backwards and forwards. Every text holds a phrase of nothing.
    bool foundIn(std::string_view text) const;

    // The first match at or after byte `from`: from its first character to its last, with the
    // diacritics and tatweel that follow that one. None for a phrase of nothing.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::optional<Span> findFrom(std::string_view text, std::size_t from) const;

    // Whether a match begins at the text's first character that the rule does not ignore.
    bool startsIn(std::string_view text) const;

private:
    struct Element {
        char32_t character = 0;  // folded; nothing when `gap`
        int gap = 0;             // the most spaces it matches, when it is a gap
        // The characters of the text that fold into it; memchr looks for the last byte of each.
        std::vector<std::string> forms;
    };

    std::size_t matchForward(std::string_view text, std::size_t pos, std::size_t from) const;
    std::size_t matchBackward(std::string_view text, std::size_t pos, std::size_t to) const;
    // The starts of the forms of element `e` at or after `from`, in order, each given to
    // `take` until it returns true.
    template <class Take>
    bool eachStart(std::string_view text, std::size_t e, std::size_t from, Take&& take) const;

    std::vector<Element> elements_;
    std::size_t anchor_ = 0;  // the element foundIn looks for first
};

}  // namespace zarvel::text
