#include "app/db/page_checks.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include <sqlite3.h>

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVfsName = "zarvel-checked";

// Odd multipliers: each step below is then a bijection of the word it takes in, so a change
// confined to one eight-byte word always changes the sum.
constexpr std::uint64_t kMulA = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kMulB = 0xBF58476D1CE4E5B9ULL;
constexpr std::uint64_t kMulC = 0x94D049BB133111EBULL;

std::uint64_t rotl(std::uint64_t v, int n) {
    return (v << n) | (v >> (64 - n));
}

std::uint64_t wordAt(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

std::uint64_t step(std::uint64_t lane, std::uint64_t word) {
    return rotl(lane + word * kMulB, 31) * kMulA;
}

// The files a check has failed in, by their path as resolved.
std::mutex damageMutex;
std::set<std::string>& damaged() {
    static std::set<std::string> files;
    return files;
}

std::string resolved(const fs::path& file) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(file), ec);
    return ec ? fs::absolute(file).lexically_normal().string() : r.string();
}

void noteDamage(const char* name) {
    if (name == nullptr) return;
    const std::string file = resolved(name);
    const std::lock_guard lock(damageMutex);
    damaged().insert(file);
}

// Whether a read or write of the main file is one whole page: SQLite moves pages of a power of
// two from 512 to 65,536 bytes, at their own place; the rest are parts of the header.
bool isPage(int amount, sqlite3_int64 offset) {
    return amount >= 512 && amount <= 65536 && (amount & (amount - 1)) == 0 && offset % amount == 0;
}

std::uint64_t pageNumber(int amount, sqlite3_int64 offset) {
    return std::uint64_t(offset / amount) + 1;
}

void storeSum(unsigned char* page, std::size_t size, std::uint64_t sum) {
    for (int i = 0; i < kPageCheckBytes; ++i)
        page[size - kPageCheckBytes + std::size_t(i)] = static_cast<unsigned char>(sum >> (8 * i));
}

std::uint64_t storedSum(const unsigned char* page, std::size_t size) {
    std::uint64_t sum = 0;
    for (int i = 0; i < kPageCheckBytes; ++i)
        sum |= std::uint64_t(page[size - kPageCheckBytes + std::size_t(i)]) << (8 * i);
    return sum;
}

// Byte 20 of the header: the bytes each page reserves.
constexpr std::size_t kReserveByte = 20;

// A main database file through the checks; the system's file follows it in the same memory.
struct CheckedFile {
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite's, valid until the file is closed
    unsigned char* scratch;
    std::size_t scratchSize;
    bool reserveSeen;  // page 1 says that every page reserves room for its sum
    // A file being written: the pages past its size at open are this handle's own.
    bool writable;
    sqlite3_int64 sizeAtOpen;
};

constexpr std::size_t kRealOffset = (sizeof(CheckedFile) + 15) / 16 * 16;

CheckedFile* checked(sqlite3_file* f) {
    return reinterpret_cast<CheckedFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return checked(f)->real;
}

sqlite3_vfs* system(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int fileClose(sqlite3_file* f) {
    CheckedFile* p = checked(f);
    const int rc = p->real->pMethods != nullptr ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
    delete[] p->scratch;
    p->scratch = nullptr;
    return rc;
}

// A build leaves a hole where SQLite freed a page before it ever wrote it (and wrote a later
// one), and reads the hole again when it takes the page back: zeros that no write of this
// handle made, past the end the file had when it was opened.
bool isHoleOfThisBuild(const CheckedFile* p, const unsigned char* page, std::size_t size,
                       sqlite3_int64 offset) {
    if (!p->writable || offset < p->sizeAtOpen) return false;
    for (std::size_t i = 0; i < size; ++i)
        if (page[i] != 0) return false;
    return true;
}

int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    CheckedFile* p = checked(f);
    const int rc = p->real->pMethods->xRead(p->real, buffer, amount, offset);
    if (!isPage(amount, offset)) return rc;
    auto* page = static_cast<unsigned char*>(buffer);
    const auto size = std::size_t(amount);
    // A page cut short is a file cut short: SQLite reads none past the end it knows.
    if (rc == SQLITE_IOERR_SHORT_READ ||
        (rc == SQLITE_OK &&
         storedSum(page, size) != pageChecksum(page, size, pageNumber(amount, offset)) &&
         !isHoleOfThisBuild(p, page, size, offset))) {
        noteDamage(p->name);
        return SQLITE_IOERR_DATA;
    }
    if (rc == SQLITE_OK && offset == 0) p->reserveSeen = page[kReserveByte] == kPageCheckBytes;
    return rc;
}

int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    CheckedFile* p = checked(f);
    if (!isPage(amount, offset)) return p->real->pMethods->xWrite(p->real, buffer, amount, offset);
    const auto size = std::size_t(amount);
    const auto* page = static_cast<const unsigned char*>(buffer);
    // Without the room reserved, the sum would overwrite the page's own bytes.
    if (offset == 0) p->reserveSeen = page[kReserveByte] == kPageCheckBytes;
    if (!p->reserveSeen) return SQLITE_IOERR_WRITE;
    if (p->scratchSize < size) {
        delete[] p->scratch;
        p->scratch = new (std::nothrow) unsigned char[size];
        p->scratchSize = p->scratch == nullptr ? 0 : size;
        if (p->scratch == nullptr) return SQLITE_IOERR_NOMEM;
    }
    std::memcpy(p->scratch, page, size);
    storeSum(p->scratch, size, pageChecksum(p->scratch, size, pageNumber(amount, offset)));
    return p->real->pMethods->xWrite(p->real, p->scratch, amount, offset);
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

// Version 2: without xFetch, SQLite never maps the file, so that every page comes through
// xRead.
const sqlite3_io_methods kCheckedMethods = {
    2,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    nullptr,
    nullptr,
};

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    sqlite3_vfs* sys = system(vfs);
    // Journals and temporary files are the system's own, in the whole of the memory given.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0) return sys->xOpen(sys, name, f, flags, outFlags);
    auto* p = new (f) CheckedFile{};
    p->base.pMethods = nullptr;
    p->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
    p->real->pMethods = nullptr;
    p->name = name;
    const int rc = sys->xOpen(sys, name, p->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (p->real->pMethods != nullptr) p->real->pMethods->xClose(p->real);
        return rc;
    }
    // What the file's first page says; a new, empty file has its reserve set before anything
    // is written (cache_file.h), and a build larger than its cache writes pages before the
    // first one reaches the file.
    sqlite3_int64 size = 0;
    unsigned char reserve = 0;
    p->writable = (flags & SQLITE_OPEN_READWRITE) != 0;
    if (p->real->pMethods->xFileSize(p->real, &size) == SQLITE_OK &&
        size > sqlite3_int64(kReserveByte))
        p->reserveSeen =
            p->real->pMethods->xRead(p->real, &reserve, 1, kReserveByte) == SQLITE_OK &&
            reserve == kPageCheckBytes;
    else
        p->reserveSeen = size == 0;
    p->sizeAtOpen = size;
    p->base.pMethods = &kCheckedMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return system(vfs)->xDelete(system(vfs), name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return system(vfs)->xAccess(system(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return system(vfs)->xFullPathname(system(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) {
    return system(vfs)->xDlOpen(system(vfs), name);
}
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) {
    system(vfs)->xDlError(system(vfs), size, out);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return system(vfs)->xDlSym(system(vfs), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) {
    system(vfs)->xDlClose(system(vfs), handle);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return system(vfs)->xRandomness(system(vfs), size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int microseconds) {
    return system(vfs)->xSleep(system(vfs), microseconds);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    return system(vfs)->xCurrentTime(system(vfs), out);
}
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return system(vfs)->xGetLastError(system(vfs), size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* sys = system(vfs);
    if (sys->iVersion >= 2 && sys->xCurrentTimeInt64 != nullptr)
        return sys->xCurrentTimeInt64(sys, out);
    double days = 0;
    const int rc = sys->xCurrentTime(sys, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

sqlite3_vfs* registerVfs() {
    sqlite3_initialize();
    sqlite3_vfs* sys = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = int(kRealOffset) + sys->szOsFile;
    vfs.mxPathname = sys->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = sys;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

}  // namespace

const char* pageCheckVfs() {
    static sqlite3_vfs* vfs = registerVfs();
    return vfs->zName;
}

std::uint64_t pageChecksum(const unsigned char* page, std::size_t size, std::uint64_t number) {
    const std::size_t words = (size - kPageCheckBytes) / 8;
    std::uint64_t lane[4] = {number * kMulA + 1, number * kMulB + 2, number ^ kMulC, ~number};
    std::size_t i = 0;
    for (; i + 4 <= words; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) lane[k] = step(lane[k], wordAt(page + 8 * (i + k)));
    }
    for (std::size_t k = 0; i < words; ++i, ++k) lane[k] = step(lane[k], wordAt(page + 8 * i));
    std::uint64_t sum = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) +
                        rotl(lane[3], 18) + std::uint64_t(size);
    sum ^= sum >> 31;
    sum *= kMulC;
    sum ^= sum >> 29;
    return sum;
}

bool pageDamageFound(const fs::path& file) {
    const std::string name = resolved(file);
    const std::lock_guard lock(damageMutex);
    return damaged().count(name) != 0;
}

void forgetPageDamage(const fs::path& file) {
    const std::string name = resolved(file);
    const std::lock_guard lock(damageMutex);
    damaged().erase(name);
}

}  // namespace zarvel::db
