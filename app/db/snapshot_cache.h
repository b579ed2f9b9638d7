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
// (size, modification time, inode, change time), the indexes asked for and the code page asked
// for Jet 3 text. An up-to-date copy is reused; otherwise a new one is built under a temporary
// name and renamed into place only once complete, so an interrupted build never passes for a
// good one.
Snapshot accessSnapshot(const std::filesystem::path& access,
                        const std::filesystem::path& cacheFolder,
                        const std::vector<IndexedColumn>& indexes, const ImportProgress& progress,
                        int jet3CodePage = 0);

// Where the snapshot of `access` is kept and whether it is current; nothing is built.
struct SnapshotStatus {
    std::filesystem::path file;
    bool current = false;
};
SnapshotStatus snapshotStatus(const std::filesystem::path& access,
                              const std::filesystem::path& cacheFolder,
                              const std::vector<IndexedColumn>& indexes, int jet3CodePage = 0);

}  // namespace zarvel::db
