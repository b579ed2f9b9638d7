#include "app/db/collection_file.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// A path as a URI's path: "%", "?" and "#" would end or change it.
std::string uriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

SqliteHandle openCollectionFile(const fs::path& file, int flags,
                                std::chrono::milliseconds busyWait) {
    const fs::path absolute = fs::absolute(file);
    const std::string name = absolute.string();
    flags |= SQLITE_OPEN_READONLY;
    SqliteHandle db =
        inWalMode(absolute) && !exists(name + "-wal")
            ? openSqlite("file:" + uriPath(name) + "?immutable=1", flags | SQLITE_OPEN_URI, name)
            : openSqlite(name, flags);
    sqlite3_busy_timeout(db.get(), static_cast<int>(busyWait.count()));
    return db;
}

}  // namespace zarvel::db
