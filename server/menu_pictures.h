#pragma once

#include <string>
#include <string_view>

namespace zarvel::server {

// The menu page names the main menu's two background pictures by the folder it was written
// in (a path of this machine, or of the one it came from). Served, they are the data folder's
// pictures under `dataPath`: each such value keeps only its file name, in images/.
std::string withServedMenuPictures(std::string menuPage, std::string_view dataPath);

}  // namespace zarvel::server
