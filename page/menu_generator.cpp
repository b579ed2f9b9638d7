#include "page/menu_generator.h"

#include <algorithm>
#include <charconv>

#include "app/core/failure.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/database.h"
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

MenuGenerator::MenuGenerator(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                             PageTexts& pages)
    : db_(db),
      schema_(schema),
      paths_(paths),
      pages_(pages),
      childSql_(db.reusableSql("Select " + schema.subjectIdCol + ", " + schema.subjectTitleCol +
                               " from " + schema.subjectsTable + " Where " +
                               schema.subjectParentCol + " = ?")
                    .sql) {}

void MenuGenerator::item(std::string& s, std::string_view id, std::string_view title,
                         bool children) const {
    s += "aI(\"";
    if (children) {
        s += "showmenu=subMenu";
        s += id;
        s += ";";
    }
    s += "text=";
    if (title.find_first_of("\"\\\n\r<") == std::string_view::npos) {
        s += title;
        s += kHiddenLetter;
    } else {
        s += menuItemText(title);
    }
    s += ";url=";
    s += kIndexPathPlaceholder;
    s += "?id=";
    s += id;
    s += ";\");";
}

const MenuGenerator::ChildList& MenuGenerator::childrenOf(std::int64_t id) {
    if (const auto known = lists_.find(id); known != lists_.end()) return known->second;
    if (allLists_) {
        static const ChildList none;
        return none;
    }
    // Held for a whole menu, else taken for this list.
    db::Statement taken;
    if (child_ == nullptr) taken = db_.statement(childSql_);
    sqlite3_stmt* st = child_ != nullptr ? child_.get() : taken.get();
    sqlite3_bind_int64(st, 1, id);
    ChildList list;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        list.push_back({db::Query::textOf(st, 0), db::Query::textOf(st, 1)});
    if (rc != SQLITE_DONE) db::check(rc, db_.handle(), "Query failed \"" + childSql_ + "\"");
    sqlite3_reset(st);
    if (taken != nullptr) db_.giveBack(childSql_, std::move(taken));
    return lists_.emplace(id, std::move(list)).first->second;
}

namespace {

// Whether a plan's step reads the table in stored order: a scan of the table itself, or a
// search of an index of the one column (whose entries for one value lie in rowid order).
bool inStoredOrder(sqlite3* db, const std::string& sql, const std::string& table,
                   bool searchAllowed) {
    db::Statement plan = db::prepare(db, "EXPLAIN QUERY PLAN " + sql);
    int steps = 0;
    bool ok = true;
    while (sqlite3_step(plan.get()) == SQLITE_ROW) {
        ++steps;
        const auto* d = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
        const std::string detail = d == nullptr ? "" : d;
        if (text::equalsIgnoringAsciiCase(detail, "SCAN " + table)) continue;
        const std::string search = "SEARCH " + table + " USING INDEX ";
        if (!searchAllowed || detail.size() <= search.size() ||
            !text::equalsIgnoringAsciiCase(detail.substr(0, search.size()), search)) {
            ok = false;
            continue;
        }
        const std::string index =
            detail.substr(search.size(), detail.find(' ', search.size()) - search.size());
        // The name as a bound value: a double-quoted one would be read as a column's.
        db::Statement columns = db::prepare(db, "SELECT count(*) FROM pragma_index_info(?)");
        sqlite3_bind_text(columns.get(), 1, index.data(), int(index.size()), SQLITE_TRANSIENT);
        ok &=
            sqlite3_step(columns.get()) == SQLITE_ROW && sqlite3_column_int(columns.get(), 0) == 1;
    }
    return ok && steps == 1;
}

}  // namespace

void MenuGenerator::readAllLists() {
    // One statement for every list, when the per-subject statement would give each list in
    // stored order and every parent is a whole number: else a list at a time.
    const Schema& s = schema_;
    sqlite3* db = db_.handle();
    const std::string all = db_.reusableSql("Select " + s.subjectParentCol + ", " + s.subjectIdCol +
                                            ", " + s.subjectTitleCol + " from " + s.subjectsTable)
                                .sql +
                            " ORDER BY rowid";
    try {
        if (!inStoredOrder(db, childSql_, s.subjectsTable, true) ||
            !inStoredOrder(db, all, s.subjectsTable, false))
            return;
        db::Statement stmt = db_.statement(all);
        std::map<std::int64_t, ChildList> lists;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt.get(), 0) != SQLITE_INTEGER) return;
            lists[sqlite3_column_int64(stmt.get(), 0)].push_back(
                {db::Query::textOf(stmt.get(), 1), db::Query::textOf(stmt.get(), 2)});
        }
        if (rc != SQLITE_DONE) return;
        sqlite3_reset(stmt.get());
        db_.giveBack(all, std::move(stmt));
        lists_ = std::move(lists);
        allLists_ = true;
    } catch (const Failure&) {
        // A table without rowid, or a plan that cannot be read: a list at a time.
    }
}

const std::string& MenuGenerator::textOf(const std::optional<std::string>& value,
                                         const std::string& column) const {
    if (!value) {
        throw Failure("Could not convert the Null value of '" + column + "' into text (" +
                      childSql_ + ")");
    }
    return *value;
}

bool MenuGenerator::hasChildren(const std::string& id) {
    std::int64_t n = 0;
    const char* end = id.data() + id.size();
    const auto r = std::from_chars(id.data(), end, n);
    if (!id.empty() && r.ec == std::errc() && r.ptr == end) return !childrenOf(n).empty();
    // Not a whole number: the engine compares it as it is written.
    db::Query test(db_);
    test.setSql("Select * from " + schema_.subjectsTable + " Where " + schema_.subjectParentCol +
                " = " + id);
    test.open();
    return test.recordCount() > 0;
}

void MenuGenerator::createMenu() {
    const Schema& s = schema_;
    // Every list of the menu comes from one read transaction: one snapshot, and the engine
    // takes its locks once.
    sqlite3* handle = db_.handle();
    const bool own = sqlite3_get_autocommit(handle) != 0;
    if (own) db::execute(handle, "BEGIN");
    struct End {
        sqlite3* db;
        bool own;
        ~End() {
            if (own) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    } end{handle, own};
    lists_.clear();
    allLists_ = false;
    child_ = db_.statement(childSql_);
    readAllLists();
    readAtOnce_ = allLists_;

    // Written in place, the template around it: the page is some hundreds of kilobytes.
    std::string& html = pages_.menuHtml;
    html.clear();
    html.reserve(std::size_t(3) << 17);
    html += templateHead();
    html += "<script>\nwith(milonic=new menuname(\"Main Menu\")){position='relative';bgimage=\"";
    html += paths_.dataDir;
    html += "images\\menu_bg.jpg\";";
    html += "overbgimage=\"";
    html += paths_.dataDir;
    html += "images\\menu-over.jpg\";";
    html += "onclass=\"myMenu\";";
    html += "offclass=\"myMenu\";";
    html += "openstyle=\"rtl\";";
    html += "itemwidth=156;";
    html += "alwaysvisible=1;";
    html += "style=menuStyle;";
    html += "\n";

    db::Query topLevel(db_);
    topLevel.setSql("Select * from " + s.subjectsTable + " Where " + s.subjectParentCol +
                    " = 0 order by " + s.subjectPriorityCol);
    topLevel.open();
    for (; !topLevel.eof(); topLevel.next()) {
        const std::string title = topLevel.valueAsText(s.subjectTitleCol);
        const std::string id = topLevel.valueAsText(s.subjectIdCol);
        item(html, id, title, hasChildren(id));
    }
    html += "}";

    db::Query all(db_);
    all.setSql("Select * from " + s.subjectsTable + " Where 1");
    all.open();
    for (; !all.eof(); all.next()) appendSubMenu(html, all.fieldAsInteger(s.subjectIdCol));
    html += "</script>";
    lists_.clear();
    allLists_ = false;
    db_.giveBack(childSql_, std::move(child_));

    html += templateTail();
    std::replace(html.begin(), html.end(), '\\', '/');
}

std::string MenuGenerator::createSubMenu(std::int32_t id) {
    lists_.clear();
    std::string out;
    appendSubMenu(out, id);
    lists_.clear();
    return out;
}

void MenuGenerator::appendSubMenu(std::string& out, std::int64_t id) {
    // A map's elements stay where they are while the children's own lists join it.
    const ChildList& children = childrenOf(id);
    if (children.empty()) return;

    out += "with(milonic=new menuname(\"subMenu";
    out += std::to_string(id);
    out += "\")){";
    out += "style=menuStyle;";
    out += "openstyle='rtl';";
    for (const Child& child : children) {
        const std::string& childId = textOf(child.id, schema_.subjectIdCol);
        item(out, childId, textOf(child.title, schema_.subjectTitleCol), hasChildren(childId));
    }
    out += "}\n";
}

}  // namespace zarvel::page
