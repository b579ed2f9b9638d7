#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel {

// A search's scope as the viewer state holds it: subject ids in decimal with one comma between
// each two, no spaces, no comma at either end; "-1" alone stands for every subject, which the
// callers look for first. Empty text is the list of no subject at all: the scope before the
// first search, within which nothing is found.

// The ids in the order written; nothing when the text is not such a list (a comma at an end or
// doubled, a sign other than a leading minus, a number beyond 64 bits).
std::optional<std::vector<std::int64_t>> parseScopeList(std::string_view text);

// The ids written as such a list.
std::string scopeListText(const std::vector<std::int64_t>& ids);

}  // namespace zarvel
