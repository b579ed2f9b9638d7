#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvel::db {

// What the index's trigram tokenizer keeps: every character of the text as it is, unless the
// text holds a zero character (where it stops) or bytes that are not UTF-8, U+FFFE or U+FFFF
// (which it turns into U+FFFD). Rows it would change are searched by the scan instead.
bool tokenizerKeeps(std::string_view text);

// The FTS5 query of the folded phrase's trigrams, when the index can answer it: three
// characters or more, each of which the tokenizer keeps as it is. Otherwise nothing, and the
// scan answers. The rows it matches hold every trigram of the phrase somewhere in their three
// columns; they hold the phrase itself when it is one trigram (see indexMatchIsExact).
std::optional<std::string> indexPhrase(std::string_view phrase);

// Whether the rows that indexPhrase matches are exactly those that hold the phrase: a phrase
// of three characters. Longer ones must be tested on each row.
bool indexMatchIsExact(std::string_view phrase);

}  // namespace zarvel::db
