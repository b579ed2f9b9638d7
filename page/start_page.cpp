#include "page/start_page.h"

#include <algorithm>
#include <filesystem>

#include "app/core/cp1256.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "page/menu_generator.h"
#include "page/page_files.h"
#include "page/page_template.h"

namespace zarvel::page {

namespace {

// A path as pages carry it, percent-encoded ASCII: it holds no byte that the page's own
// placeholders or backslashes are made of, nor any that Windows-1256 spells differently.
bool isPlainAddress(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || c == '[' || c == ']' || c == ':' || c == '\\') return false;
    }
    return true;
}

// The three replacements at once, on the Windows-1256 bytes of the menu page: with plain
// paths they cannot meet or overlap, so one pass gives what three in turn would.
std::string startPageBytes(std::string_view menu, std::string_view appDir,
                           std::string_view indexPath) {
    std::string out;
    // The paths make the page longer: room for twice the menu, of which only the part written
    // is ever touched.
    out.reserve(menu.size() * 2);
    // The next bracket and the next backslash, each sought on its own (a page has few of
    // either, and one byte is found fastest).
    std::size_t bracket = menu.find('[');
    std::size_t backslash = menu.find('\\');
    std::size_t from = 0;
    for (;;) {
        if (bracket != std::string_view::npos && bracket < from) bracket = menu.find('[', from);
        if (backslash != std::string_view::npos && backslash < from) {
            backslash = menu.find('\\', from);
        }
        const std::size_t at = std::min(bracket, backslash);
        if (at == std::string_view::npos) break;
        out.append(menu.substr(from, at - from));
        if (menu[at] == '\\') {
            out += '/';
            from = at + 1;
        } else if (menu.substr(at, kAppDirPlaceholder.size()) == kAppDirPlaceholder) {
            out.append(appDir);
            from = at + kAppDirPlaceholder.size();
        } else if (menu.substr(at, kIndexPathPlaceholder.size()) == kIndexPathPlaceholder) {
            out.append(indexPath);
            from = at + kIndexPathPlaceholder.size();
        } else {
            out += '[';
            from = at + 1;
        }
    }
    out.append(menu.substr(from));
    return out;
}

}  // namespace

void createBaseContent(const ViewerPaths& paths, PageTexts& pages) {
    std::string bytes;
    if (isPlainAddress(paths.dataDir) && isPlainAddress(paths.indexPath)) {
        bytes =
            startPageBytes(LoadBytesFromFile(paths.menuPagePath), paths.dataDir, paths.indexPath);
    } else {
        std::string html = LoadFromFile(paths.menuPagePath);
        html = text::replaceAll(html, kAppDirPlaceholder, paths.dataDir);
        html = text::replaceAll(html, kIndexPathPlaceholder, paths.indexPath);
        html = text::replaceAll(html, "\\", "/");
        bytes = text::encodeCp1256(html);
    }
    pages.baseHtml = text::decodeCp1256(bytes);
    SaveBytesToFile(paths.indexFile, bytes);
}

bool ensureMenuPage(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                    PageTexts& pages) {
    std::error_code ec;
    if (std::filesystem::exists(paths.menuPagePath, ec)) return false;
    writeMenuPage(db, schema, paths, pages);
    return true;
}

void writeMenuPage(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                   PageTexts& pages) {
    MenuGenerator generator(db, schema, paths, pages);
    generator.createMenu();
    SaveToFile(paths.menuPagePath, pages.menuHtml);
}

std::vector<ScopeEntry> scopeEntries(const db::Database& db, const Schema& schema) {
    db::Query q(db);
    q.setSql("Select * from " + schema.subjectsTable + " Where " + schema.subjectParentCol +
             " = 0 order by " + schema.subjectPriorityCol);
    q.open();
    std::vector<ScopeEntry> entries = {{"همه گروه ها", "-1"}};
    for (; !q.eof(); q.next()) {
        entries.push_back(
            {q.valueAsText(schema.subjectTitleCol), q.fieldAsText(schema.subjectIdCol)});
    }
    return entries;
}

}  // namespace zarvel::page
