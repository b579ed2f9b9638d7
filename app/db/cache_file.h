#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/db/sqlite_handle.h"

namespace zarvel::db {

// Files of the cache folder (snapshots, search indexes) are built under a temporary name
// beside their final one, "<name>.building.<pid>.<random>", and renamed into place only once
// complete, so an interrupted build never passes for a good file.

inline constexpr std::string_view kBuildingMark = ".building.";

// The temporary name for a new build of `final`, to be called while holding the build lock of
// `final` (build_lock.h): no other build of it runs then, so the files of earlier ones are
// leftovers, and are removed first.
std::filesystem::path startBuild(const std::filesystem::path& final, std::string_view what);

// Creates the file, empty, for the owner alone; fails when it exists, so that no file is ever
// written over.
void createNewFile(const std::filesystem::path& file, std::string_view what);

// Every cache file is written and read through the page checks (page_checks.h): each page
// carries its checksum, and a read of a page that does not match fails as a DamagedDatabase.

// Creates the new cache file `file` (as createNewFile does) and opens it for writing, its pages
// set to keep their checksums before anything is written.
SqliteHandle createCacheFile(const std::filesystem::path& file, std::string_view what);

// Opens a complete cache file, read-only unless `flags` says SQLITE_OPEN_READWRITE.
SqliteHandle openCacheFile(const std::filesystem::path& file, int flags = SQLITE_OPEN_READONLY);

// Attaches a cache file, read-only, to a connection opened with SQLITE_OPEN_URI (as the three
// above and openCollectionFile open theirs) as `schema`.
void attachCacheFile(sqlite3* db, const std::filesystem::path& file, std::string_view schema,
                     std::string_view what);

// Whether the header of a complete cache file says that it was made with the page checks;
// false for one made by a reader from before them (a SQLite file without the room for the
// sums: stale, built again). A header that is neither is damage, a DamagedDatabase.
bool madeWithPageChecks(const std::filesystem::path& file);

// The settings of a connection that builds a file: a half-built file is thrown away, never
// repaired, so it needs no journal and no syncing until the end; nothing deleted in it needs
// overwriting either. `cacheKiB` is the page cache's size.
void setBuildPragmas(sqlite3* db, int cacheKiB);

// A database's text encoding, as PRAGMA encoding names it ("UTF-8", "UTF-16le", "UTF-16be").
std::string textEncodingOf(sqlite3* db);

// Makes a new, still empty file use this text encoding.
void setTextEncoding(sqlite3* db, std::string_view encoding);

// Puts a complete build in place: its data reaches the disk before the rename does.
void finishBuild(const std::filesystem::path& building, const std::filesystem::path& final,
                 std::string_view what);

}  // namespace zarvel::db
