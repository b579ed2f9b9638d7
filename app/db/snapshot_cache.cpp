#include "app/db/snapshot_cache.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/db/access_child.h"
#include "app/db/build_lock.h"
#include "app/db/cache_file.h"
#include "app/db/cache_key.h"
#include "app/db/damage_report.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// Raised whenever the importer writes something different, so that older snapshots are rebuilt.
constexpr int kFormatVersion = 2;

// Access names cannot hold a ".", so no copied table can be called this.
constexpr std::string_view kKeyTable = "zarvel.snapshot";

std::string indexList(const std::vector<IndexedColumn>& indexes) {
    std::vector<std::string> items;
    for (const IndexedColumn& index : indexes) items.push_back(index.table + '\x1f' + index.column);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    std::string out;
    for (const std::string& item : items) out += item + '\x1e';
    return out;
}

CacheKey keyOf(const fs::path& canonical, const std::vector<IndexedColumn>& indexes,
               int jet3CodePage) {
    CacheKey key = sourceKey(canonical, "Access database");
    key["format"] = std::to_string(kFormatVersion);
    key["indexes"] = indexList(indexes);
    key["jet3_code_page"] = std::to_string(jet3CodePage);
    return key;
}

// Whether the snapshot exists, can be read and was made from this very file (`access`). A
// snapshot that cannot be read is not an error: it is removed, and built again.
bool isCurrent(const fs::path& snapshot, const fs::path& access, const CacheKey& key) {
    std::error_code ec;
    if (!fs::is_regular_file(snapshot, ec)) return false;
    try {
        if (!madeWithPageChecks(snapshot)) return false;
        SqliteHandle db = openCacheFile(snapshot);
        return storedKeyIs(db.get(), kKeyTable, key);
    } catch (const SqliteFailure& e) {
        if (isAboutContents(e)) dropDamagedCopy(snapshot, access, e.what());
        return false;
    } catch (const Failure&) {
        return false;
    }
}

void markSnapshot(const fs::path& snapshot, const CacheKey& key) {
    SqliteHandle db = openCacheFile(snapshot, SQLITE_OPEN_READWRITE);
    execute(db.get(), "PRAGMA journal_mode=OFF; BEGIN");
    writeKey(db.get(), kKeyTable, key);
    execute(db.get(), "COMMIT");
    closeOrThrow(std::move(db), "Cannot finish the snapshot " + snapshot.string());
}

}  // namespace

Snapshot accessSnapshot(const fs::path& access, const fs::path& cacheFolder,
                        const std::vector<IndexedColumn>& indexes, const ImportProgress& progress,
                        int jet3CodePage) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(access, ec);
    if (ec) {
        throw Failure(
            "The Access database " + access.string() + " cannot be found: " + ec.message(),
            Failure::Kind::Database);
    }
    const fs::path folder = cacheFolder / "snapshots";
    makePrivateFolder(folder);
    const std::string name = hashName(canonical.string()) + ".sqlite";
    Snapshot snapshot;
    snapshot.file = folder / name;

    // The key is taken before reading: a file changed during the import differs from it next
    // time and is read again.
    const CacheKey key = keyOf(canonical, indexes, jet3CodePage);
    if (isCurrent(snapshot.file, canonical, key)) return snapshot;
    const BuildLock lock(snapshot.file, "snapshot");
    // Another process may have built it meanwhile.
    if (isCurrent(snapshot.file, canonical, key)) return snapshot;

    const fs::path building = startBuild(snapshot.file, "snapshot");
    try {
        snapshot.counts = importAccessFileInChild(canonical, building, indexes, progress,
                                                  jet3CodePage, lock.descriptor());
        markSnapshot(building, key);
        finishBuild(building, snapshot.file, "snapshot");
    } catch (const DamagedDatabase& e) {
        std::error_code removeError;
        fs::remove(building, removeError);
        if (std::optional<Failure> cache = copyDamagedWhileBuilt(building, canonical, e.what()))
            throw *cache;
        throw;
    } catch (...) {
        std::error_code removeError;
        fs::remove(building, removeError);
        throw;
    }
    snapshot.rebuilt = true;
    return snapshot;
}

SnapshotStatus snapshotStatus(const fs::path& access, const fs::path& cacheFolder,
                              const std::vector<IndexedColumn>& indexes, int jet3CodePage) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(access, ec);
    if (ec) {
        throw Failure(
            "The Access database " + access.string() + " cannot be found: " + ec.message(),
            Failure::Kind::Database);
    }
    SnapshotStatus status;
    status.file = cacheFolder / "snapshots" / (hashName(canonical.string()) + ".sqlite");
    status.current = isCurrent(status.file, canonical, keyOf(canonical, indexes, jet3CodePage));
    return status;
}

}  // namespace zarvel::db
