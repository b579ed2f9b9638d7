#include "page/menu_generator.h"

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "page/page_template.h"

namespace zarvel::page {

namespace {

constexpr std::string_view kHiddenLetter = "<font style='color:white;font-size:0px;'>ي</font>";

}  // namespace

std::string menuItemText(std::string_view title) {
    std::string t = text::replaceAll(title, "\"", "&quot;");
    t = text::replaceAll(t, "\\", "&#92;");
    t = text::replaceAll(t, "\n", "&#10;");
    t = text::replaceAll(t, "\r", "&#13;");
    t = text::replaceAll(t, "</", "&lt;/");
    t += kHiddenLetter;
    return t;
}

MenuGenerator::MenuGenerator(const db::Database& db, const Schema& schema, ViewerState& state)
    : db_(db), schema_(schema), state_(state), topLevel_(db), childTest_(db) {}

std::string MenuGenerator::item(std::string_view id, std::string_view title, bool children) const {
    std::string s = "aI(\"";
    if (children) {
        s += "showmenu=subMenu";
        s += id;
        s += ";";
    }
    s += "text=";
    s += menuItemText(title);
    s += ";url=";
    s += kIndexPathPlaceholder;
    s += "?id=";
    s += id;
    s += ";\");";
    return s;
}

bool MenuGenerator::hasChildren(db::Query& test, std::string_view id) const {
    test.setSql("Select * from " + schema_.subjectsTable + " Where " + schema_.subjectParentCol +
                " = " + std::string(id));
    test.open();
    return test.recordCount() > 0;
}

void MenuGenerator::createMenu() {
    const Schema& s = schema_;
    std::string& html = state_.menuHtml;
    html = "<script>\nwith(milonic=new menuname(\"Main Menu\")){position='relative';bgimage=\"";
    html += state_.dataDir;
    html += "images\\menu_bg.jpg\";";
    html += "overbgimage=\"";
    html += state_.dataDir;
    html += "images\\menu-over.jpg\";";
    html += "onclass=\"myMenu\";";
    html += "offclass=\"myMenu\";";
    html += "openstyle=\"rtl\";";
    html += "itemwidth=156;";
    html += "alwaysvisible=1;";
    html += "style=menuStyle;";
    html += "\n";

    topLevel_.setSql("Select * from " + s.subjectsTable + " Where " + s.subjectParentCol +
                     " = 0 order by " + s.subjectPriorityCol);
    topLevel_.open();
    for (; !topLevel_.eof(); topLevel_.next()) {
        const std::string title = topLevel_.valueAsText(s.subjectTitleCol);
        const std::string id = topLevel_.valueAsText(s.subjectIdCol);
        html += item(id, title, hasChildren(childTest_, id));
    }
    html += "}";

    childTest_.setSql("Select * from " + s.subjectsTable + " Where 1");
    childTest_.open();
    for (; !childTest_.eof(); childTest_.next()) {
        html += createSubMenu(childTest_.fieldAsInteger(s.subjectIdCol));
    }
    html += "</script>";

    html = std::string(templateHead()) + html + std::string(templateTail());
    html = text::replaceAll(html, "\\", "/");
}

std::string MenuGenerator::createSubMenu(std::int32_t id) {
    const Schema& s = schema_;
    db::Query children(db_);
    db::Query grandchildren(db_);
    children.setSql("Select * from " + s.subjectsTable + " Where " + s.subjectParentCol + " = " +
                    std::to_string(id));
    children.open();
    if (children.recordCount() == 0) return {};

    std::string out = "with(milonic=new menuname(\"subMenu" + std::to_string(id) + "\")){";
    out += "style=menuStyle;";
    out += "openstyle='rtl';";
    for (; !children.eof(); children.next()) {
        const std::string title = children.valueAsText(s.subjectTitleCol);
        const std::string childId = children.valueAsText(s.subjectIdCol);
        out += item(childId, title, hasChildren(grandchildren, childId));
    }
    out += "}\n";
    return out;
}

}  // namespace zarvel::page
