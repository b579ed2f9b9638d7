#include "app/db/snapshot_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/db/cache_file.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// Raised whenever the importer writes something different, so that older snapshots are rebuilt.
constexpr int kFormatVersion = 1;

// Access names cannot hold a ".", so no copied table can be called this.
constexpr const char* kMetaTable = "\"zarvel.snapshot\"";

using Key = std::map<std::string, std::string>;

std::string indexList(const std::vector<IndexedColumn>& indexes) {
    std::vector<std::string> items;
    for (const IndexedColumn& index : indexes) items.push_back(index.table + '\x1f' + index.column);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    std::string out;
    for (const std::string& item : items) out += item + '\x1e';
    return out;
}

Key keyOf(const fs::path& canonical, const std::vector<IndexedColumn>& indexes) {
    struct stat st {};
    if (::stat(canonical.c_str(), &st) != 0) {
        throw Failure("Cannot examine the Access database " + canonical.string() + ": " +
                      std::strerror(errno));
    }
    const std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return {
        {"format", std::to_string(kFormatVersion)},
        {"source", canonical.string()},
        {"size", std::to_string(st.st_size)},
        {"mtime_ns", std::to_string(mtime)},
        {"indexes", indexList(indexes)},
    };
}

// Whether the snapshot exists, can be read and was made from this very file. A snapshot that
// cannot be read is not an error: it is simply built again.
bool isCurrent(const fs::path& snapshot, const Key& key) {
    std::error_code ec;
    if (!fs::is_regular_file(snapshot, ec)) return false;
    try {
        SqliteHandle db = openSqlite(snapshot.string(), SQLITE_OPEN_READONLY);
        Statement stmt = prepare(db.get(), std::string("SELECT name, value FROM ") + kMetaTable);
        Key stored;
        int rc = 0;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
            if (name == nullptr || value == nullptr) return false;
            stored[name] = value;
        }
        check(rc, db.get(), "Cannot read the snapshot " + snapshot.string());
        return stored == key;
    } catch (const Failure&) {
        return false;
    }
}

void writeKey(const fs::path& snapshot, const Key& key) {
    SqliteHandle db = openSqlite(snapshot.string(), SQLITE_OPEN_READWRITE);
    execute(db.get(), std::string("PRAGMA journal_mode=OFF; BEGIN; CREATE TABLE ") + kMetaTable +
                          " (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    Statement insert = prepare(
        db.get(), std::string("INSERT INTO ") + kMetaTable + " (name, value) VALUES (?, ?)");
    for (const auto& [name, value] : key) {
        sqlite3_bind_text(insert.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, value.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(insert.get()), db.get(),
              "Cannot mark the snapshot " + snapshot.string());
        sqlite3_reset(insert.get());
    }
    insert.reset();
    execute(db.get(), "COMMIT");
    const int rc = sqlite3_close(db.release());
    if (rc != SQLITE_OK) check(rc, nullptr, "Cannot finish the snapshot " + snapshot.string());
}

}  // namespace

Snapshot accessSnapshot(const fs::path& access, const fs::path& cacheFolder,
                        const std::vector<IndexedColumn>& indexes, const ImportProgress& progress) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(access, ec);
    if (ec) {
        throw Failure("The Access database " + access.string() +
                      " cannot be found: " + ec.message());
    }
    const fs::path folder = cacheFolder / "snapshots";
    makePrivateFolder(folder);
    const std::string name = hashName(canonical.string()) + ".sqlite";
    Snapshot snapshot;
    snapshot.file = folder / name;

    // The key is taken before reading: a file changed during the import differs from it next
    // time and is read again.
    const Key key = keyOf(canonical, indexes);
    if (isCurrent(snapshot.file, key)) return snapshot;

    const fs::path building = startBuild(snapshot.file, "snapshot");
    try {
        snapshot.counts = importAccessFile(canonical, building, indexes, progress);
        writeKey(building, key);
        finishBuild(building, snapshot.file, "snapshot");
    } catch (...) {
        std::error_code removeError;
        fs::remove(building, removeError);
        throw;
    }
    snapshot.rebuilt = true;
    return snapshot;
}

SnapshotStatus snapshotStatus(const fs::path& access, const fs::path& cacheFolder,
                              const std::vector<IndexedColumn>& indexes) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(access, ec);
    if (ec) {
        throw Failure("The Access database " + access.string() +
                      " cannot be found: " + ec.message());
    }
    SnapshotStatus status;
    status.file = cacheFolder / "snapshots" / (hashName(canonical.string()) + ".sqlite");
    status.current = isCurrent(status.file, keyOf(canonical, indexes));
    return status;
}

}  // namespace zarvel::db
