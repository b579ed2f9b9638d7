#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zarvel::testing {

// A strict reading of one JSON object whose values are all strings, with nothing but white
// space around it; nothing when the text is not that, or not UTF-8.
std::optional<std::map<std::string, std::string>> parseJsonObject(std::string_view text);

}  // namespace zarvel::testing
