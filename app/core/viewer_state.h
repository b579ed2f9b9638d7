#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/page_elements.h"

namespace zarvel {

// The one record through which the reader's handlers pass what they know to each other.
// One instance lives as long as the program; only the user-interface thread touches it.
struct ViewerState {
    // Folders and fixed paths, set once at start-up. `dataDir` and `indexPath` are the forms
    // that pages carry (absolute, "/"-separated, percent-encoded where an address needs it;
    // `dataDir` ends in "/"). `dataFolder`, `indexFile` and `menuPagePath` are file-system
    // paths for reading and writing the files themselves.
    std::string dataDir;
    std::string indexPath;
    std::string dataFolder;
    std::string indexFile;
    std::string menuPagePath;

    // The page being built.
    std::int32_t currentId = 0;
    std::int32_t recordCount = 0;
    std::int32_t currentPage = 0;
    std::int32_t pageCount = 0;
    std::int32_t pageSize = 0;

    // Search: the flag is set only while the search command's own fill runs.
    bool searchMode = false;
    std::string scopeIds;
    // Carried by the links of a results page and its questions where the page itself must say
    // what was searched (the web edition: "?phrase=...?scope=5?exact=1"); empty on the desktop.
    std::string searchLinkSuffix;

    std::string breadcrumb;
    std::string menuHtml;
    // What the browser finds by id in the start page.
    PageElements startPageElements;

    // Every filled page's address, in the order of the fills; a log, never shortened.
    std::vector<std::string> historyUrls;
    std::int32_t historyIndex = 0;
    bool historyJump = false;
};

}  // namespace zarvel
