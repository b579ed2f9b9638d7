#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/db/query.h"

namespace zarvel {
struct Schema;
struct ViewerState;
}  // namespace zarvel

namespace zarvel::page {

// Writes the menu page: the template's head, a script that defines the always-visible main
// menu of the top-level subjects and one submenu for every subject with children, and the
// template's tail.
class MenuGenerator {
public:
    MenuGenerator(const db::Database& db, const Schema& schema, ViewerState& state);

    // Sets state.menuHtml to the whole page.
    void createMenu();

    // The definition of the submenu of one subject; empty for a subject without children.
    std::string createSubMenu(std::int32_t id);

private:
    std::string item(std::string_view id, std::string_view title, bool hasChildren) const;
    bool hasChildren(db::Query& test, std::string_view id) const;

    const db::Database& db_;
    const Schema& schema_;
    ViewerState& state_;
    db::Query topLevel_;
    db::Query childTest_;
};

// A title as the text of a menu item: characters that would end the script's text value or
// the script itself are written as character references, and the hidden letter follows.
std::string menuItemText(std::string_view title);

}  // namespace zarvel::page
