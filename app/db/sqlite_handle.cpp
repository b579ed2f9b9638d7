#include "app/db/sqlite_handle.h"

#include "app/core/failure.h"

namespace zarvel::db {

namespace {

// SQLite says only "disk I/O error".
constexpr const char* kChecksumMismatch = "a page does not match its checksum";

// The engine's message, with what the user can do about a file held or left half-written by
// another program.
[[noreturn]] void fail(int rc, std::string message) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        message +=
            " (another program is writing to it and held it longer than the reader waits;"
            " try again once it is done)";
    }
    if (rc == SQLITE_READONLY_ROLLBACK) {
        message +=
            " (a program stopped in the middle of writing it; opening it once with that"
            " program finishes or undoes the write, which this reader never does)";
    }
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || rc == SQLITE_IOERR_DATA)
        throw DamagedDatabase(message, rc);
    throw SqliteFailure(message, rc);
}

}  // namespace

bool isAboutContents(const SqliteFailure& failure) {
    switch (failure.code() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return false;
        case SQLITE_IOERR:
            // What was read; a failure to write or sync is the disk's.
            return failure.code() == SQLITE_IOERR_READ ||
                   failure.code() == SQLITE_IOERR_SHORT_READ ||
                   failure.code() == SQLITE_IOERR_DATA || failure.code() == SQLITE_IOERR_CORRUPTFS;
        default:
            return true;
    }
}

void check(int rc, sqlite3* db, std::string_view what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::string message(what);
    message += ": ";
    message += rc == SQLITE_IOERR_DATA ? kChecksumMismatch
               : db != nullptr         ? sqlite3_errmsg(db)
                                       : sqlite3_errstr(rc);
    fail(rc, std::move(message));
}

SqliteHandle openSqlite(const std::string& file, int flags, std::string_view shownName,
                        const char* vfs) {
    // Memory statistics take a lock shared by every connection on each allocation, which the
    // search index's counting threads would then queue on. Only possible before SQLite starts.
    static const int noStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)noStatistics;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, vfs);
    SqliteHandle db(raw);
    check(rc, db.get(),
          "Cannot open the database " + (shownName.empty() ? file : std::string(shownName)));
    sqlite3_extended_result_codes(db.get(), 1);
    // A misspelt column name in double quotes would otherwise be read as a text.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return db;
}

std::string fileUri(std::string_view absolutePath, std::string_view parameters) {
    // "%", "?" and "#" would end or change the path.
    std::string out = "file:";
    for (const char c : absolutePath) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    if (!parameters.empty()) {
        out += '?';
        out += parameters;
    }
    return out;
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
        std::string message = rc == SQLITE_IOERR_DATA ? kChecksumMismatch
                              : error != nullptr      ? error
                                                      : sqlite3_errstr(rc);
        sqlite3_free(error);
        fail(rc, "Cannot run \"" + std::string(sql) + "\": " + message);
    }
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

std::string_view blobAt(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data == nullptr ? std::string_view()
                           : std::string_view(static_cast<const char*>(data), std::size_t(size));
}

bool integerAt(sqlite3_stmt* stmt, int column, std::int64_t& value) {
    if (sqlite3_column_type(stmt, column) != SQLITE_INTEGER) return false;
    value = sqlite3_column_int64(stmt, column);
    return true;
}

}  // namespace zarvel::db
