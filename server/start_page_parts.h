#pragma once

#include <string>
#include <string_view>

namespace zarvel::server {

// What the web edition's page takes from the start page (the menu page with its placeholders
// filled): the rest of that page is the desktop reader's own frame.
struct StartPageParts {
    std::string title;       // its <title>, as text
    std::string style;       // its <style> elements, whole
    std::string menuScript;  // its inline scripts: the menu library's settings, the menu, the
                             // drawing; not the one that turns off the context menu
};

StartPageParts startPageParts(std::string_view startPage);

}  // namespace zarvel::server
