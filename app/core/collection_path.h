#pragma once

#include <filesystem>

namespace zarvel {

// The data folder of what a person names to open: a data folder, its settings.ini, or the
// database file itself (.mdb, .accdb, .sqlite, .db), whose folder must hold the settings.ini
// that names it. Fails with a message naming the file and what is missing; reads only.
std::filesystem::path collectionFolder(const std::filesystem::path& named);

// What a database file's name says it is, its extension read without regard to case: an Access
// file (.mdb, .accdb) or a SQLite file (.sqlite, .db).
bool isAccessFileName(const std::filesystem::path& file);
bool isSqliteFileName(const std::filesystem::path& file);

}  // namespace zarvel
