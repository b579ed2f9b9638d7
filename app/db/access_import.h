#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/db/import_progress.h"

namespace zarvel::db {

// A column whose values the queries look up, so the copy carries an index on it.
struct IndexedColumn {
    std::string table;
    std::string column;
};

struct TableCount {
    std::string table;
    std::uint64_t rows = 0;
};

// Copies every user table of an Access file (.mdb or .accdb) into a new SQLite file at
// `target`, which must not exist yet. Rows keep the table's stored order as their rowids;
// text becomes UTF-8. The Access file is opened read-only and never written.
// The text of a Jet 3 file is read in `jet3CodePage` when not 0, else in the code page the
// file declares (see jet3CodePage in app/core/code_pages.h).
std::vector<TableCount> importAccessFile(const std::filesystem::path& access,
                                         const std::filesystem::path& target,
                                         const std::vector<IndexedColumn>& indexes,
                                         const ImportProgress& progress, int jet3CodePage = 0);

}  // namespace zarvel::db
