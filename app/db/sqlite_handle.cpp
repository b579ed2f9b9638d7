#include "app/db/sqlite_handle.h"

#include "app/core/failure.h"

namespace zarvel::db {

void check(int rc, sqlite3* db, std::string_view what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::string message(what);
    message += ": ";
    message += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw Failure(message);
}

SqliteHandle openSqlite(const std::string& file, int flags) {
    // Memory statistics take a lock shared by every connection on each allocation, which the
    // search index's counting threads would then queue on. Only possible before SQLite starts.
    static const int noStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)noStatistics;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    check(rc, db.get(), "Cannot open the database " + file);
    sqlite3_extended_result_codes(db.get(), 1);
    return db;
}

void closeOrThrow(SqliteHandle db, std::string_view what) {
    sqlite3* raw = db.release();
    const int rc = sqlite3_close(raw);
    if (rc == SQLITE_OK) return;
    sqlite3_close_v2(raw);
    check(rc, nullptr, what);
}

Statement prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement stmt(raw);
    check(rc, db, "Bad query \"" + std::string(sql) + "\"");
    return stmt;
}

std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

void execute(sqlite3* db, std::string_view sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw Failure("Cannot run \"" + std::string(sql) + "\": " + message);
    }
}

void mapWholeFile(sqlite3* db, std::string_view schema) {
    execute(db, "PRAGMA " + quotedName(schema) + ".mmap_size=1099511627776");
}

void stepAndReset(sqlite3_stmt* stmt, sqlite3* db, std::string_view what) {
    check(sqlite3_step(stmt), db, what);
    sqlite3_reset(stmt);
}

std::string_view columnText(sqlite3_stmt* stmt, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p == nullptr
               ? std::string_view{}
               : std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

bool integerAt(sqlite3_stmt* stmt, int column, std::int64_t& value) {
    if (sqlite3_column_type(stmt, column) != SQLITE_INTEGER) return false;
    value = sqlite3_column_int64(stmt, column);
    return true;
}

}  // namespace zarvel::db
