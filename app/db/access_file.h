#pragma once

#include <filesystem>
#include <vector>

#include "app/db/libmdb.h"

namespace zarvel::db {

// The Access file `access` opened read-only with its catalog read, checked first to be a file
// that can be read and then to be whole: no page cut short, every entry of its catalog there.
// A Jet 3 file's names are read in the code page of its text (jet3CodePage in
// app/core/code_pages.h). Fails naming the file, as Damaged when it is an Access file that
// cannot be read whole.
AccessFile openAccessFile(const std::filesystem::path& access, int jet3CodePage);

// The catalog entries of the tables a user made, in the catalog's order.
std::vector<MdbCatalogEntry*> userTables(MdbHandle* mdb);

}  // namespace zarvel::db
