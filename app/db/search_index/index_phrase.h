#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/search_rule.h"

namespace zarvel::db {

// What the index's trigram tokenizer keeps: every character of the text as it is, unless the
// text holds a zero character (where it stops) or bytes that are not UTF-8, U+FFFE or U+FFFF
// (which it turns into U+FFFD). Rows it would change are searched by the scan instead.
bool tokenizerKeeps(std::string_view text);

// The FTS5 query of the phrase's trigrams, when the index can answer it: the trigrams of the
// text folded (search_rule.h), which the index holds. Under the full rule each piece of the
// phrase gives its own, a gap being spaces or nothing; under the letters rule the phrase
// folded as text gives them, a superset of its rows. Only pieces of three characters or more,
// each of which the tokenizer keeps as it is; nothing when none is, and the scan answers. The
// rows it matches hold every trigram somewhere in their three columns; they hold the phrase
// itself when it is one trigram under the full rule (see indexMatchIsExact).
std::optional<std::string> indexPhrase(std::string_view phrase, text::SearchFolding folding);

// Whether the rows that indexPhrase matches are exactly those that hold the phrase: a phrase
// of three characters, without a gap, under the full rule. The others must be tested on each
// row.
bool indexMatchIsExact(std::string_view phrase, text::SearchFolding folding);

}  // namespace zarvel::db
