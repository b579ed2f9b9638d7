#pragma once

#include <string>
#include <string_view>

#include "app/core/search_rule.h"

namespace zarvel {
struct ReaderSettings;
}

namespace zarvel::content {

// The search phrase: the box's text trimmed; with exact search, one space on each side.
std::string getSearchPhrase(std::string_view boxText, bool exact);

// Turns the source site's links inside an answer into the reader's own page addresses and
// makes links that opened a new window open in the same one.
std::string rewriteAnswer(std::string_view answer, const ReaderSettings& settings);

// Wraps every occurrence of the phrase in the marking, by the search's rule, on the original
// text: under the letters rule the yeh and kaf forms match each other and Latin letters keep
// their case; under the full rule a mark runs from the first character found to the last,
// with the diacritics that follow it.
std::string highlightPhrase(std::string_view text, std::string_view phrase,
                            text::SearchFolding folding);

inline constexpr std::string_view kHighlightOpen =
    "<font style=\"background-color:#cdfccf;color:red\">";
inline constexpr std::string_view kHighlightClose = "</font>";

}  // namespace zarvel::content
