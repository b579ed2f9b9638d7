#include "page/start_page.h"

#include <filesystem>

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "page/menu_generator.h"
#include "page/page_files.h"
#include "page/page_template.h"

namespace zarvel::page {

void createBaseContent(ViewerState& state) {
    state.baseHtml = LoadFromFile(state.menuPagePath);
    state.baseHtml = text::replaceAll(state.baseHtml, kAppDirPlaceholder, state.dataDir);
    state.baseHtml = text::replaceAll(state.baseHtml, kIndexPathPlaceholder, state.indexPath);
    state.baseHtml = text::replaceAll(state.baseHtml, "\\", "/");
    SaveToFile(state.indexFile, state.baseHtml);
}

bool ensureMenuPage(const db::Database& db, const Schema& schema, ViewerState& state) {
    std::error_code ec;
    if (std::filesystem::exists(state.menuPagePath, ec)) return false;
    MenuGenerator generator(db, schema, state);
    generator.createMenu();
    SaveToFile(state.menuPagePath, state.menuHtml);
    return true;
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
