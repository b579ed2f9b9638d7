#pragma once

#include <filesystem>
#include <vector>

#include "app/db/access_import.h"
#include "app/db/import_progress.h"

namespace zarvel::db {

struct Snapshot {
    std::filesystem::path file;
    bool rebuilt = false;
    std::vector<TableCount> counts;  // filled when rebuilt
};

// The SQLite copy of an Access file in the cache folder, keyed by the file's path and stamp
// (size, modification time, inode, change time) and the indexes asked for. An up-to-date copy is
// reused; otherwise a new one is built under a temporary name and renamed into place only once
// complete, so an interrupted build never passes for a good one.
Snapshot accessSnapshot(const std::filesystem::path& access,
                        const std::filesystem::path& cacheFolder,
                        const std::vector<IndexedColumn>& indexes, const ImportProgress& progress);

}  // namespace zarvel::db
