#include "tests/support/bad_disk.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

#include <sqlite3.h>

namespace zarvel::testing {

namespace {

std::mutex mutex;
std::string spoiled;  // under mutex
sqlite3_vfs* sys = nullptr;
sqlite3_vfs badDisk{};
// A spoiled file's methods: its own, but for the read.
std::map<const sqlite3_io_methods*, sqlite3_io_methods> copies;  // under mutex

std::size_t realSize() {
    return (std::size_t(sys->szOsFile) + 15) / 16 * 16;
}

const sqlite3_io_methods*& realMethods(sqlite3_file* f) {
    return *reinterpret_cast<const sqlite3_io_methods**>(reinterpret_cast<char*>(f) + realSize());
}

int spoiledRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = realMethods(f)->xRead(f, buffer, amount, offset);
    if (rc == SQLITE_OK && amount >= 512) static_cast<unsigned char*>(buffer)[amount / 2] ^= 0x04;
    return rc;
}

int badOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    const int rc = sys->xOpen(sys, name, f, flags, outFlags);
    if (rc != SQLITE_OK || f->pMethods == nullptr || name == nullptr) return rc;
    const std::lock_guard lock(mutex);
    if (spoiled.empty() || std::string(name).find(spoiled) == std::string::npos) return rc;
    auto [copy, made] = copies.try_emplace(f->pMethods, *f->pMethods);
    if (made) copy->second.xRead = spoiledRead;
    realMethods(f) = f->pMethods;
    f->pMethods = &copy->second;
    return rc;
}

}  // namespace

bool installBadDisk() {
    sqlite3_initialize();
    sys = sqlite3_vfs_find(nullptr);
    badDisk = *sys;
    badDisk.zName = "zarvel-bad-disk";
    badDisk.szOsFile = int(realSize() + sizeof(const sqlite3_io_methods*));
    badDisk.xOpen = badOpen;
    badDisk.pNext = nullptr;
    return sqlite3_vfs_register(&badDisk, 1) == SQLITE_OK;
}

void spoilReadsOf(std::string text) {
    const std::lock_guard lock(mutex);
    spoiled = std::move(text);
}

}  // namespace zarvel::testing
