#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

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
