#pragma once

#include <string>
#include <string_view>

namespace zarvel::text {

// The two page files on disk are Windows-1256; text in memory is UTF-8.
std::string decodeCp1256(std::string_view bytes);

// A character that Windows-1256 lacks becomes a numeric character reference ("&#1740;"),
// so nothing is ever lost to "?".
std::string encodeCp1256(std::string_view utf8);

}  // namespace zarvel::text
