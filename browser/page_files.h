#pragma once

#include <filesystem>

namespace zarvel::browser {

// The files a page of the reader is made of: the start page, and the page files (the menu
// scripts, the font map, the pictures) in the folder that the pages take them from.
struct PageFiles {
    std::filesystem::path startPage;
    std::filesystem::path folder;

    // Whether the file is the start page.
    bool isStartPage(const std::filesystem::path& file) const;
    // Whether the file is the start page or one of the page files. A link among them to a file
    // elsewhere does not make that file one of them; the folder's other files (the settings,
    // the database) are none of them.
    bool admits(const std::filesystem::path& file) const;
};

}  // namespace zarvel::browser
