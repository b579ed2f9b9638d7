#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace zarvel::db {

// The files of the cache folder (snapshots, search indexes) keep a checksum in the last bytes of
// every page, the space SQLite reserves on each page for its extensions: SQLite's own checks
// find a damaged structure, but a changed value inside an intact page (a number in a word
// list, a letter of a copied answer) reads as any other. The checks are a SQLite VFS of the
// program's own, over the system's: it stamps each page it writes and verifies each page it
// reads, and a page that does not match fails its read with SQLITE_IOERR_DATA
// (a DamagedDatabase, see sqlite_handle.h). Files opened through it are cache files only:
// a user's own database is never read through the checks (cache_file.h opens them).

// The bytes each page reserves for its checksum; set on a new file before it holds anything.
inline constexpr int kPageCheckBytes = 8;

// The VFS's name, for sqlite3_open_v2 and for the "vfs" parameter of a URI. Registered on first
// use, never as the default.
const char* pageCheckVfs();

// The checksum of a page of `size` bytes, `number` counted from 1, over all of it but its last
// kPageCheckBytes: a page moved to another place, or zeroed, does not match either.
std::uint64_t pageChecksum(const unsigned char* page, std::size_t size, std::uint64_t number);

// Whether a read through the checks has found a page of `file` damaged since the file was
// made; the damage is forgotten once the file is removed or replaced (forgetPageDamage).
bool pageDamageFound(const std::filesystem::path& file);
void forgetPageDamage(const std::filesystem::path& file);

}  // namespace zarvel::db
