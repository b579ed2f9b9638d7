#pragma once

#include <string>

namespace zarvel::db {

// The database libraries in use, for --version: "SQLite 3.40.1, libmdb 1.0.0".
std::string libraryVersions();

}  // namespace zarvel::db
