#pragma once

#include <string>
#include <string_view>

namespace zarvel::db {

class Database;

// What to tell the user when a query of `db` found a file damaged (`message`, the engine's own
// words), after finding out which file it was. A file of the cache folder (the copy of an
// Access file, the search index) is removed, so that the next start builds it again; the
// user's own database is only named, never touched.
std::string reportDamage(const Database& db, std::string_view message);

}  // namespace zarvel::db
