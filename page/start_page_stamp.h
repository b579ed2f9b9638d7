#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/core/page_elements.h"
#include "page/page_files.h"

namespace zarvel::page {

// What a start page was made from, kept beside it, so that a later start that finds all of it
// as it was uses the page without reading the menu page again: the menu page's file and the
// start page's own, the two paths that went in, and the page's elements.
struct StartPageMaking {
    FileStamp menu;
    FileStamp page;
    std::string dataDir;
    std::string indexPath;
    PageElements elements;

    bool operator==(const StartPageMaking&) const = default;
};

// Beside the start page: "mTemp.stamp".
std::filesystem::path startPageStampFile(const std::filesystem::path& startPage);

// The stamp's text, and what a text says: nothing for one that does not hang together or was
// written by another version of the program, which may make its pages otherwise.
std::string startPageStampText(const StartPageMaking& making);
std::optional<StartPageMaking> parseStartPageStamp(std::string_view text);

}  // namespace zarvel::page
