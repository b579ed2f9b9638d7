#pragma once

#include <string_view>

#include "app/core/failure.h"

namespace zarvel::db {

class Database;

// The failure to tell the user of when a query of `db` found a file damaged (`message`, the
// engine's own words), after finding out which file it was. A file of the cache folder (the
// copy of an Access file, the search index) is removed, so that the next start builds it
// again; the user's own database is only named, never touched.
Failure reportDamage(const Database& db, std::string_view message);

}  // namespace zarvel::db
