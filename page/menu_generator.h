#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/query.h"

namespace zarvel {
struct Schema;
struct PageTexts;
struct ViewerPaths;
}  // namespace zarvel

namespace zarvel::page {

// Writes the menu page: the template's head, a script that defines the always-visible main
// menu of the top-level subjects and one submenu for every subject with children, and the
// template's tail.
class MenuGenerator {
public:
    MenuGenerator(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                  PageTexts& pages);

    // Sets state.menuHtml to the whole page.
    void createMenu();

    // The definition of the submenu of one subject; empty for a subject without children.
    std::string createSubMenu(std::int32_t id);

    // Whether the last menu read every child list with one statement over the whole table,
    // which it does when the engine lists each subject's children in stored order anyway.
    bool readEveryListAtOnce() const { return readAtOnce_; }

private:
    struct Child {
        std::optional<std::string> id;  // as text; nothing for Null
        std::optional<std::string> title;
    };
    using ChildList = std::vector<Child>;

    void item(std::string& out, std::string_view id, std::string_view title,
              bool hasChildren) const;
    // The children of a subject in the order the engine lists them, each list read once per
    // menu by one prepared statement.
    const ChildList& childrenOf(std::int64_t id);
    // An id as its text stands: a whole number, else the engine compares it as written.
    bool hasChildren(const std::string& id);
    void appendSubMenu(std::string& out, std::int64_t id);
    void readAllLists();
    const std::string& textOf(const std::optional<std::string>& value,
                              const std::string& column) const;

    const db::Database& db_;
    const Schema& schema_;
    const ViewerPaths& paths_;
    PageTexts& pages_;
    std::string childSql_;
    db::Statement child_;
    std::map<std::int64_t, ChildList> lists_;
    bool allLists_ = false;  // lists_ holds every list: a subject missing from it has none
    bool readAtOnce_ = false;
};

// A title as the text of a menu item: characters that would end the script's text value or
// the script itself are written as character references, and the hidden letter follows.
std::string menuItemText(std::string_view title);

}  // namespace zarvel::page
