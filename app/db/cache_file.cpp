#include "app/db/cache_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/db/page_checks.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// SQLite's "-journal" beside a temporary file shares its prefix and goes with it.
void removeLeftovers(const fs::path& folder, const std::string& name, std::string_view what) {
    const std::string prefix = name + std::string(kBuildingMark);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code removeError;
        fs::remove(entry.path(), removeError);
        if (removeError) {
            throw Failure("Cannot remove the unfinished " + std::string(what) + " " +
                          entry.path().string() + ": " + removeError.message());
        }
    }
    if (ec) throw Failure("Cannot list the folder " + folder.string() + ": " + ec.message());
}

std::string randomPart() {
    std::random_device device;
    const std::uint64_t n = (std::uint64_t(device()) << 32) ^ device();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = kHex[(n >> (4 * i)) & 0xF];
    return out;
}

void flushToDisk(const fs::path& file, std::string_view what) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw Failure("Cannot write the " + std::string(what) + " " + file.string() +
                      " to disk: " + std::strerror(error));
    }
    ::close(fd);
}

// Makes the rename itself durable. Not every file system can sync a folder; where it fails,
// the worst a crash can do is lose the new name, and the file is then built again.
void flushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

fs::path startBuild(const fs::path& final, std::string_view what) {
    const fs::path folder = final.parent_path();
    const std::string name = final.filename().string();
    removeLeftovers(folder, name, what);
    return folder /
           (name + std::string(kBuildingMark) + std::to_string(::getpid()) + "." + randomPart());
}

void createNewFile(const fs::path& file, std::string_view what) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw Failure("Cannot create the " + std::string(what) + " " + file.string() + ": " +
                      std::strerror(errno));
    }
    ::close(fd);
}

SqliteHandle createCacheFile(const fs::path& file, std::string_view what) {
    createNewFile(file, what);
    try {
        SqliteHandle db =
            openSqlite(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, {}, pageCheckVfs());
        int reserve = kPageCheckBytes;
        check(sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve),
              db.get(), "Cannot make the " + std::string(what) + " " + file.string());
        return db;
    } catch (...) {
        std::error_code ec;
        fs::remove(file, ec);
        throw;
    }
}

SqliteHandle openCacheFile(const fs::path& file, int flags) {
    if ((flags & SQLITE_OPEN_READWRITE) == 0) flags |= SQLITE_OPEN_READONLY;
    SqliteHandle db = openSqlite(file.string(), flags | SQLITE_OPEN_URI, {}, pageCheckVfs());
    if ((flags & SQLITE_OPEN_READWRITE) != 0) {
        // A file still empty (a copy of an Access file without tables) gets its first page
        // from this connection; a file with pages keeps the reserve its header says.
        int reserve = kPageCheckBytes;
        check(sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve),
              db.get(), "Cannot open " + file.string());
    }
    return db;
}

void attachCacheFile(sqlite3* db, const fs::path& file, std::string_view schema,
                     std::string_view what) {
    const std::string uri =
        fileUri(fs::absolute(file).string(), "mode=ro&vfs=" + std::string(pageCheckVfs()));
    Statement attach = prepare(db, "ATTACH DATABASE ? AS " + quotedName(schema));
    sqlite3_bind_text(attach.get(), 1, uri.c_str(), int(uri.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(attach.get()), db,
          "Cannot attach the " + std::string(what) + " " + file.string());
}

bool madeWithPageChecks(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw SqliteFailure("Cannot read " + file.string() + ": " + std::strerror(errno),
                            SQLITE_CANTOPEN);
    }
    unsigned char header[100] = {};
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    // Byte 20: the bytes each page reserves.
    if (n == ssize_t(sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0 &&
        (header[20] == kPageCheckBytes || header[20] == 0))
        return header[20] == kPageCheckBytes;
    throw DamagedDatabase("its header is not a SQLite file's");
}

void setBuildPragmas(sqlite3* db, int cacheKiB) {
    execute(db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
            "PRAGMA secure_delete=OFF; PRAGMA cache_size=-" +
                std::to_string(cacheKiB));
}

std::string textEncodingOf(sqlite3* db) {
    Statement stmt = prepare(db, "PRAGMA encoding");
    check(sqlite3_step(stmt.get()), db, "Cannot read the database's text encoding");
    return std::string(columnText(stmt.get(), 0));
}

void setTextEncoding(sqlite3* db, std::string_view encoding) {
    for (const std::string_view known : {"UTF-8", "UTF-16le", "UTF-16be"}) {
        if (encoding == known) {
            execute(db, "PRAGMA encoding = '" + std::string(known) + "'");
            return;
        }
    }
    throw Failure("The text encoding " + std::string(encoding) + " is not one of SQLite's");
}

void finishBuild(const fs::path& building, const fs::path& final, std::string_view what) {
    flushToDisk(building, what);
    int rc = ::rename(building.c_str(), final.c_str());
    int error = errno;
    std::error_code ec;
    // A rename never replaces a folder. One at the file's place, in this program's own private
    // folder, is none of the user's: without this, no build could ever take its place.
    if (rc != 0 && error == EISDIR && fs::is_directory(fs::symlink_status(final, ec))) {
        fs::remove_all(final, ec);
        if (ec) {
            throw Failure("Cannot put the " + std::string(what) + " " + final.string() +
                          " in place of the folder of that name: " + ec.message());
        }
        messages::error("the folder " + final.string() + " stood in the place of the " +
                        std::string(what) + "; it has been removed");
        rc = ::rename(building.c_str(), final.c_str());
        error = errno;
    }
    if (rc != 0) {
        throw Failure("Cannot put the " + std::string(what) + " " + final.string() +
                      " in place: " + std::strerror(error));
    }
    forgetPageDamage(final);
    flushFolder(final.parent_path());
}

}  // namespace zarvel::db
