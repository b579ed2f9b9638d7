#pragma once

#include <string>
#include <vector>

namespace zarvel {
struct Schema;
struct PageTexts;
struct ViewerPaths;
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::page {

// Builds the start page from the menu page file: the data folder and the start page's own
// path go in for their placeholders, backslashes become slashes, and the result is written to
// the start page file. The menu page keeps its placeholders. Sets `startPageElements`. A
// page already made from the menu page as it is, with the same paths, is used as it is, the
// menu page unread: its stamp beside it says so (start_page_stamp.h). Returns whether the page
// was made from the menu page.
bool createBaseContent(const ViewerPaths& paths, PageTexts& pages);

// Writes the menu page when its file is missing; an existing one is used as it is.
// Returns whether it was written.
bool ensureMenuPage(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                    PageTexts& pages);

// Writes the menu page from the subject tree as it stands, in place of the file there.
void writeMenuPage(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                   PageTexts& pages);

// One entry of the search scope list: the title shown and the subject id ("-1": all groups).
struct ScopeEntry {
    std::string title;
    std::string id;
};

// "همه گروه ها" with "-1", then the top-level subjects in priority order.
std::vector<ScopeEntry> scopeEntries(const db::Database& db, const Schema& schema);

}  // namespace zarvel::page
