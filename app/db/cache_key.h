#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

struct sqlite3;

namespace zarvel::db {

// What a file of the cache folder (a snapshot, a search index) was made from, stored in a
// table of the file itself: the file is current while the key it holds equals the key of now.
using CacheKey = std::map<std::string, std::string>;

// The stamp of a file as it is now: size, modification time, inode and change time, so that
// a file moved into place or given an old modification time differs from the one it
// replaced. "none" for a missing file.
std::string fileStamp(const std::filesystem::path& file);

// The key's entries of the file a cache was made from: its path and stamp. Taken before the
// build reads anything: a file that changes meanwhile differs from it later. Fails when the
// file cannot be examined; `what` names it in the message.
CacheKey sourceKey(const std::filesystem::path& source, std::string_view what);

// Whether the key stored in `table` of `db` equals `key`. Fails when the table cannot be read.
bool storedKeyIs(sqlite3* db, std::string_view table, const CacheKey& key);

// Creates `table` in `db` and stores the key in it.
void writeKey(sqlite3* db, std::string_view table, const CacheKey& key);

}  // namespace zarvel::db
