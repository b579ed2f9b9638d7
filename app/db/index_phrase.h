#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvel::db {

// What the index's trigram tokenizer keeps: every character of the text as it is, unless the
// text holds a zero character (where it stops) or bytes that are not UTF-8, U+FFFE or U+FFFF
// (which it turns into U+FFFD). Rows it would change are searched by the scan instead.
bool tokenizerKeeps(std::string_view text);

// The folded phrase as an FTS5 phrase query, when the index can answer it: three characters
// or more, each of which the tokenizer keeps as it is. Otherwise nothing, and the scan answers.
std::optional<std::string> indexPhrase(std::string_view phrase);

}  // namespace zarvel::db
