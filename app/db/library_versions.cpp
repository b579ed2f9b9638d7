/*
 * Joins the version SQLite reports at run time with libmdb's build constant.
 */
#include "app/db/library_versions.h"

#include <sqlite3.h>

#include "app/core/build_info.h"

namespace zarvel::db {

std::string libraryVersions() {
    return std::string("SQLite ") + sqlite3_libversion() + ", libmdb " + build::kLibmdbVersion;
}

}  // namespace zarvel::db
