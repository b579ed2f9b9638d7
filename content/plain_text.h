#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel::content {

// The text a piece of HTML shows: tags dropped, character references read, runs of white
// space made one space, trimmed. A title or an answer of the collection, for a page's title
// and description.
std::string plainText(std::string_view html);

// The text, or its start cut after a whole word so that it keeps at most `limit` characters
// with the "…" that ends it.
std::string shortened(std::string_view text, std::size_t limit);

}  // namespace zarvel::content
