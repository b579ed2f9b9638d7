#include "app/db/search_index/found_rows.h"

#include <memory>
#include <string>
#include <vector>

#include "app/db/search_index/word_lists.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

using SharedLists = std::shared_ptr<WordLists>;

struct Table : sqlite3_vtab {
    SharedLists lists;
};

struct Cursor : sqlite3_vtab_cursor {
    WordLists::Rows rows;
    std::size_t at = 0;
};

constexpr int kRowColumn = 0;
constexpr int kPhraseColumn = 1;

// The error of a failure, for SQLite to report; one of SQLite's own (a damaged file among them)
// keeps its code.
int failed(sqlite3_vtab* table, const std::exception& e) {
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", e.what());
    const auto* sqlite = dynamic_cast<const SqliteFailure*>(&e);
    return sqlite != nullptr ? sqlite->code() : SQLITE_ERROR;
}

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(row INTEGER, phrase HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    auto* table = new Table();
    table->lists = *static_cast<SharedLists*>(aux);
    *out = table;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table) {
    delete static_cast<Table*>(table);
    return SQLITE_OK;
}

// Only with the phrase given: the rows come in rowid order, as a search lists them.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn == kPhraseColumn && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            if (!c.usable) return SQLITE_CONSTRAINT;
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 10;
            if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == kRowColumn &&
                info->aOrderBy[0].desc == 0) {
                info->orderByConsumed = 1;
            }
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new Cursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
    auto* cursor = static_cast<Cursor*>(base);
    auto* table = static_cast<Table*>(base->pVtab);
    cursor->rows.reset();
    cursor->at = 0;
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return SQLITE_OK;  // no rows
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string phrase(text == nullptr ? "" : text,
                             std::size_t(sqlite3_value_bytes(argv[0])));
    try {
        cursor->rows = table->lists->rowsHolding(phrase);
    } catch (const std::exception& e) {
        return failed(base->pVtab, e);
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base) {
    ++static_cast<Cursor*>(base)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    const auto* cursor = static_cast<Cursor*>(base);
    return cursor->rows == nullptr || cursor->at >= cursor->rows->size() ? 1 : 0;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int n) {
    const auto* cursor = static_cast<Cursor*>(base);
    if (n == kRowColumn) sqlite3_result_int64(ctx, (*cursor->rows)[cursor->at]);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(static_cast<Cursor*>(base)->at);
    return SQLITE_OK;
}

// Eponymous only: no CREATE VIRTUAL TABLE makes one, the name alone is the table.
sqlite3_module moduleOf() {
    sqlite3_module m{};
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

const sqlite3_module kModule = moduleOf();

void answer(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        auto& lists = *static_cast<SharedLists*>(sqlite3_user_data(ctx));
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const std::string phrase(text == nullptr ? "" : text,
                                 std::size_t(sqlite3_value_bytes(argv[0])));
        sqlite3_result_int(ctx, lists->answers(phrase) ? 1 : 0);
    } catch (const SqliteFailure& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        sqlite3_result_error_code(ctx, e.code());
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

void registerWordLists(sqlite3* db, const std::shared_ptr<WordLists>& lists) {
    const auto release = [](void* p) { delete static_cast<SharedLists*>(p); };
    // On failure SQLite has already called the destructor.
    check(sqlite3_create_module_v2(db, std::string(kFoundRowsTable).c_str(), &kModule,
                                   new SharedLists(lists), release),
          db, "Cannot register the search index's word lists");
    check(sqlite3_create_function_v2(db, std::string(kWordListsAnswerFunction).c_str(), 1,
                                     SQLITE_UTF8, new SharedLists(lists), answer, nullptr, nullptr,
                                     release),
          db, "Cannot register the search index's word lists");
}

void unregisterWordLists(sqlite3* db) {
    // A module or function given without its callbacks is deleted.
    check(sqlite3_create_module_v2(db, std::string(kFoundRowsTable).c_str(), nullptr, nullptr,
                                   nullptr),
          db, "Cannot take the search index's word lists away");
    check(sqlite3_create_function_v2(db, std::string(kWordListsAnswerFunction).c_str(), 1,
                                     SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr),
          db, "Cannot take the search index's word lists away");
}

}  // namespace zarvel::db
