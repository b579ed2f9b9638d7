/*
 * Turns a flat list of subjects into one HTML page whose script declares the main menu and its
 * submenus. An item and the submenu it opens are tied together just by the name subMenu plus the
 * subject's id. Titles are escaped while the script is put together; slashes and placeholders are
 * handled last, over the joined page.
 */
#include "tests/look/menu_page.h"

#include <string_view>

namespace zarvel::look {
namespace {

// The search resumes after the inserted text, so a replacement holding the sought text is not
// replaced again. from must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A title must not break the script's text value.
std::string escapeTitle(std::string title) {
    replaceAll(title, "\"", "&quot;");
    replaceAll(title, "\\", "&#92;");
    replaceAll(title, "\n", "&#10;");
    replaceAll(title, "\r", "&#13;");
    replaceAll(title, "</", "&lt;/");
    return title;
}

bool hasChildren(const std::vector<Subject>& subjects, int id) {
    for (const auto& s : subjects) {
        if (s.parent == id) {
            return true;
        }
    }
    return false;
}

std::string item(const std::vector<Subject>& subjects, const Subject& s) {
    const std::string id = std::to_string(s.id);
    // The hidden letter is added after escaping, or its closing font tag would be escaped too.
    const std::string text =
        escapeTitle(s.title) + "<font style='color:white;font-size:0px;'>\xD9\x8A</font>";
    std::string out = hasChildren(subjects, s.id) ? "aI(\"showmenu=subMenu" + id + ";text="
                                                  : std::string("aI(\"text=");
    out += text + ";url=[[:index_path:]]?id=" + id + ";\");";
    return out;
}

}  // namespace

std::string buildMenuPage(const std::string& head, const std::string& tail,
                          const std::vector<Subject>& subjects, const std::string& dataDir,
                          const std::string& indexPath) {
    std::string script =
        "<script>\nwith(milonic=new menuname(\"Main Menu\")){position='relative';"
        "bgimage=\"" +
        dataDir + "images\\menu_bg.jpg\";overbgimage=\"" + dataDir +
        "images\\menu-over.jpg\";onclass=\"myMenu\";offclass=\"myMenu\";"
        "openstyle=\"rtl\";itemwidth=156;alwaysvisible=1;style=menuStyle;\n";
    for (const auto& s : subjects) {
        if (s.parent == 0) {
            script += item(subjects, s);
        }
    }
    script += "}";
    // Subjects of any level are tried, so a nested parent such as a child of a child gets its
    // submenu.
    for (const auto& parent : subjects) {
        if (!hasChildren(subjects, parent.id)) {
            continue;
        }
        script += "with(milonic=new menuname(\"subMenu" + std::to_string(parent.id) +
                  "\")){style=menuStyle;openstyle='rtl';";
        for (const auto& s : subjects) {
            if (s.parent == parent.id) {
                script += item(subjects, s);
            }
        }
        script += "}\n";
    }
    script += "</script>";

    std::string page = head + script + tail;
    // Must come before the placeholders are filled: a dataDir put in for [[:app_dir:]] keeps its
    // backslashes, while the one inside the script has them turned. Backslashes in titles are
    // &#92; by now and survive.
    replaceAll(page, "\\", "/");
    replaceAll(page, "[[:app_dir:]]", dataDir);
    replaceAll(page, "[[:index_path:]]", indexPath);
    return page;
}

}  // namespace zarvel::look
