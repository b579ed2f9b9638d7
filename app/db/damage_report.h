#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvel::db {

class Database;

// Which file a query found damaged.
enum class DamagedFile {
    Collection,  // the user's own SQLite file: named, never touched
    Copy,        // the cache's copy of an Access file (its index goes with it)
    Index,       // the search index
};

struct Damage {
    DamagedFile file = DamagedFile::Collection;
    std::string message;  // for the user: which file, what was wrong, what was done
};

// Finds out which file a query of `db` found damaged (`message`, the engine's own words). A
// file of the cache folder (the copy of an Access file, the search index) is removed, so that
// it is built again; the user's own database is only named, never touched.
Damage findDamage(const Database& db, std::string_view message);

// The same for a connection to `engine` (made from `source`, the file the settings name) with
// the search index `index` attached (empty: none).
Damage findDamage(const std::filesystem::path& engine, const std::filesystem::path& source,
                  const std::filesystem::path& index, std::string_view message);

// The same, as the text to tell the user.
std::string reportDamage(const Database& db, std::string_view message);

}  // namespace zarvel::db
