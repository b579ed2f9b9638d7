#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/page_elements.h"

namespace zarvel {

// The viewer state is one record made of parts; a function takes the parts it reads or writes,
// so that its signature says what it may change.

// Folders and fixed paths, set once at start-up. `dataDir` and `indexPath` are the forms that
// pages carry (absolute, "/"-separated, percent-encoded where an address needs it; `dataDir`
// ends in "/"). `dataFolder`, `indexFile` and `menuPagePath` are file-system paths for reading
// and writing the files themselves.
struct ViewerPaths {
    std::string dataDir;
    std::string indexPath;
    std::string dataFolder;
    std::string indexFile;
    std::string menuPagePath;
    std::int32_t pageSize = 0;
};

// The page one fill builds: its id, the paging of its listing and its breadcrumb.
struct FillState {
    std::int32_t currentId = 0;
    std::int32_t recordCount = 0;
    std::int32_t currentPage = 0;
    std::int32_t pageCount = 0;
    std::string breadcrumb;
};

// The search: the flag is set only while the search command's own fill runs; the scope stays
// for the later pages of its results.
struct SearchState {
    bool searchMode = false;
    std::string scopeIds;
    // Carried by the links of a results page and its questions where the page itself must say
    // what was searched (the web edition: "?phrase=...?scope=5?exact=1"); empty on the desktop.
    std::string searchLinkSuffix;
};

// The text of the menu page, and what the browser finds in the start page, made when the window
// is activated.
struct PageTexts {
    std::string menuHtml;
    // What the browser finds by id in the start page.
    PageElements startPageElements;
};

// Every filled page's address, in the order of the fills; a log, never shortened.
struct HistoryState {
    std::vector<std::string> historyUrls;
    std::int32_t historyIndex = 0;
    bool historyJump = false;
};

// The one record through which the reader's handlers pass what they know to each other. The
// desktop reader has one for as long as it runs, touched by its user-interface thread alone; the
// web edition copies a fresh one from its fixed one for each request, touched by the thread that
// answers that request alone. Nothing locks it.
struct ViewerState : ViewerPaths, FillState, SearchState, PageTexts, HistoryState {
    ViewerPaths& paths() { return *this; }
    const ViewerPaths& paths() const { return *this; }
    FillState& fill() { return *this; }
    const FillState& fill() const { return *this; }
    SearchState& search() { return *this; }
    const SearchState& search() const { return *this; }
    PageTexts& pages() { return *this; }
    const PageTexts& pages() const { return *this; }
    HistoryState& history() { return *this; }
    const HistoryState& history() const { return *this; }
};

}  // namespace zarvel
