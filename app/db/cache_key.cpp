#include "app/db/cache_key.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "app/core/failure.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

std::int64_t nanoseconds(const struct timespec& t) {
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::string stampOf(const struct stat& st) {
    return std::to_string(st.st_size) + ":" + std::to_string(nanoseconds(st.st_mtim)) + ":" +
           std::to_string(st.st_ino) + ":" + std::to_string(nanoseconds(st.st_ctim));
}

std::string fileOf(sqlite3* db) {
    const char* name = sqlite3_db_filename(db, "main");
    return name != nullptr ? name : "";
}

}  // namespace

std::string fileStamp(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "none";
    return stampOf(st);
}

CacheKey sourceKey(const fs::path& source, std::string_view what) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        throw Failure("Cannot examine the " + std::string(what) + " " + source.string() + ": " +
                      std::strerror(errno));
    }
    return {{"source", source.string()}, {"file", stampOf(st)}};
}

bool storedKeyIs(sqlite3* db, std::string_view table, const CacheKey& key) {
    Statement stmt = prepare(db, "SELECT name, value FROM " + quotedName(table));
    CacheKey stored;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL ||
            sqlite3_column_type(stmt.get(), 1) == SQLITE_NULL) {
            return false;
        }
        stored[std::string(columnText(stmt.get(), 0))] = std::string(columnText(stmt.get(), 1));
    }
    check(rc, db, "Cannot read the key of " + fileOf(db));
    return stored == key;
}

void writeKey(sqlite3* db, std::string_view table, const CacheKey& key) {
    execute(db,
            "CREATE TABLE " + quotedName(table) + " (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    Statement insert =
        prepare(db, "INSERT INTO " + quotedName(table) + " (name, value) VALUES (?, ?)");
    for (const auto& [name, value] : key) {
        sqlite3_bind_text(insert.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, value.c_str(), -1, SQLITE_TRANSIENT);
        stepAndReset(insert.get(), db, "Cannot write the key of " + fileOf(db));
    }
}

}  // namespace zarvel::db
