#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "app/core/failure.h"

namespace zarvel::db {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A failure that SQLite gave, with its (extended) result code.
class SqliteFailure : public Failure {
public:
    SqliteFailure(const std::string& message, int code, Kind kind = Kind::Other)
        : Failure(message, kind), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Whether a failure speaks of what a file holds (what was read of it), rather than of the
// machine (memory, open files, room on the disk, a failed write) or of another program that
// holds the file.
bool isAboutContents(const SqliteFailure& failure);

// The engine found a file damaged ("database disk image is malformed", "file is not a
// database", a page that does not match its checksum); whoever knows which files were in use
// can tell the user which one.
class DamagedDatabase : public SqliteFailure {
public:
    explicit DamagedDatabase(const std::string& message, int code = SQLITE_CORRUPT)
        : SqliteFailure(message, code, Kind::Damaged) {}
};

// Fails with the engine's own message when rc is not one of the two good codes; a damaged
// file is a DamagedDatabase.
void check(int rc, sqlite3* db, std::string_view what);

// `file` may be a URI when flags has SQLITE_OPEN_URI; failures name `shownName` then. `vfs`:
// SQLite's default when null.
SqliteHandle openSqlite(const std::string& file, int flags, std::string_view shownName = {},
                        const char* vfs = nullptr);

// An absolute path as a URI with these parameters ("immutable=1"), for SQLITE_OPEN_URI.
std::string fileUri(std::string_view absolutePath, std::string_view parameters);

// Closes a connection that wrote something, failing when it cannot: a connection closed
// with a statement still open has not finished. It is freed all the same, once that ends.
void closeOrThrow(SqliteHandle db, std::string_view what);

Statement prepare(sqlite3* db, std::string_view sql);

// A table or column name as a quoted SQL identifier.
std::string quotedName(std::string_view name);

// Runs statements that return no rows.
void execute(sqlite3* db, std::string_view sql);

// Runs a prepared statement that returns no rows, and readies it for its next values.
void stepAndReset(sqlite3_stmt* stmt, sqlite3* db, std::string_view what);

// A column of the current row as text, without copying it; empty for Null.
std::string_view columnText(sqlite3_stmt* stmt, int column);

// A column of the current row as bytes, without copying them; empty for Null.
std::string_view blobAt(sqlite3_stmt* stmt, int column);

// A column of the current row when it holds an integer.
bool integerAt(sqlite3_stmt* stmt, int column, std::int64_t& value);

}  // namespace zarvel::db
