#pragma once

#include <string_view>

namespace zarvel::page {

// The two fixed parts of every page: the head opens the document and ends inside the menu
// cell; the tail draws the menus and holds the cells "page_content" and "google". Each line
// ends in CR LF. "[[:app_dir:]]" stands in front of every file of the data folder they name.
std::string_view templateHead();
std::string_view templateTail();

inline constexpr std::string_view kAppDirPlaceholder = "[[:app_dir:]]";
inline constexpr std::string_view kIndexPathPlaceholder = "[[:index_path:]]";

}  // namespace zarvel::page
