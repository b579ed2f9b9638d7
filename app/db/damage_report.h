#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/core/failure.h"

namespace zarvel::db {

class Database;

// The failure to tell the user of when a query of `db` found a file damaged (`message`, the
// engine's own words), after finding out which file it was. A file of the cache folder (the
// copy of an Access file, the search index) is removed, so that the next start builds it
// again; the user's own database is only named, never touched.
Failure reportDamage(const Database& db, std::string_view message);

// A cache file that failed a read (`why`: the failure) is removed, and standard error says so
// in one line, which is also returned: the reader answers from the collection instead, the
// scan for the search index and the Access file, read again, for its copy.
std::string dropDamagedIndex(const std::filesystem::path& index, std::string_view why);
std::string dropDamagedCopy(const std::filesystem::path& copy, const std::filesystem::path& access,
                            std::string_view why);

}  // namespace zarvel::db
