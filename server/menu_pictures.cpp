#include "server/menu_pictures.h"

namespace zarvel::server {

std::string withServedMenuPictures(std::string page, std::string_view dataPath) {
    constexpr std::string_view kMainMenu = "new menuname(\"Main Menu\")";
    constexpr std::string_view kPicture = "bgimage=\"";  // also the end of overbgimage="
    const std::size_t menu = page.find(kMainMenu);
    if (menu == std::string::npos) return page;
    // The main menu's settings stand on the line of its opening.
    std::size_t end = page.find('\n', menu);
    if (end == std::string::npos) end = page.size();
    for (std::size_t at = page.find(kPicture, menu); at != std::string::npos && at < end;
         at = page.find(kPicture, at)) {
        const std::size_t value = at + kPicture.size();
        const std::size_t close = page.find('"', value);
        if (close == std::string::npos || close > end) break;
        const std::string_view old = std::string_view(page).substr(value, close - value);
        const std::size_t slash = old.find_last_of('/');
        const std::string_view name = slash == std::string_view::npos ? old : old.substr(slash + 1);
        std::string served;
        if (!name.empty()) served.append(dataPath).append("images/").append(name);
        page.replace(value, close - value, served);
        end = end + served.size() - (close - value);
        at = value + served.size() + 1;
    }
    return page;
}

}  // namespace zarvel::server
