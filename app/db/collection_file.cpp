#include "app/db/collection_file.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/db/cache_file.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// Bytes 18 and 19 of the header are the write and read versions: 2 in write-ahead-log mode.
bool inWalMode(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char header[20] = {};
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    return n == ssize_t(sizeof header) && (header[18] == 2 || header[19] == 2);
}

bool exists(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

}  // namespace

SqliteHandle openCollectionFile(const fs::path& file, int flags,
                                std::chrono::milliseconds busyWait) {
    const fs::path absolute = fs::absolute(file);
    const std::string name = absolute.string();
    // URIs on, so that the cache files attached to it can be read through their checks.
    flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    SqliteHandle db = inWalMode(absolute) && !exists(name + "-wal")
                          ? openSqlite(fileUri(name, "immutable=1"), flags, name)
                          : openSqlite(name, flags);
    sqlite3_busy_timeout(db.get(), static_cast<int>(busyWait.count()));
    return db;
}

SqliteHandle openEngineFile(const fs::path& file, bool cacheCopy, int flags,
                            std::chrono::milliseconds busyWait) {
    return cacheCopy ? openCacheFile(file, flags) : openCollectionFile(file, flags, busyWait);
}

}  // namespace zarvel::db
