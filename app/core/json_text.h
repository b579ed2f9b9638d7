#pragma once

#include <string>
#include <string_view>

namespace zarvel::text {

// A JSON string literal; bytes that are not UTF-8 become U+FFFD, so the output always parses.
std::string jsonString(std::string_view s);

}  // namespace zarvel::text
