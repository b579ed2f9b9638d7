#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/db/access_import.h"
#include "app/db/import_progress.h"

namespace zarvel::db {

// libmdb trusts the file it reads: on a damaged catalog it can read property lists for ever,
// growing without end and printing warnings by the gigabyte, or crash. So every reading of an
// Access file runs in a process of its own, the program zarvel-read-access, which this process
// watches and ends when it goes past the limits below: its memory, its processor time, its
// warnings. Its end then says the file is damaged, and nothing it wrote is kept. A program
// started with posix_spawn rather than a fork: the desktop reader has threads (Qt's, the
// index build's), and a forked copy of a threaded process may not even allocate memory.
// ASan reserves terabytes of address space, so the watch is on resident memory, not on
// RLIMIT_AS.

// The bounds of one reading, from the Access file's size. A sound import streams its rows, so
// its memory hardly grows with the file; the time and the copy's size do.
struct ReadingLimits {
    std::uint64_t memoryBytes = 0;  // resident memory
    std::chrono::seconds cpu{0};    // processor time
    std::chrono::seconds wall{0};   // time on the clock, for a machine under load
    std::uint64_t noiseBytes = 0;   // what libmdb writes on standard output and error
    std::uint64_t fileBytes = 0;    // the largest file written (the snapshot)
};
ReadingLimits readingLimitsFor(std::uint64_t accessFileSize);

// importAccessFile, run in the child. `heldLock`, when not -1, is a descriptor that the child
// keeps open while it runs (the build lock, so that it stays held as long as the child writes).
std::vector<TableCount> importAccessFileInChild(const std::filesystem::path& access,
                                                const std::filesystem::path& target,
                                                const std::vector<IndexedColumn>& indexes,
                                                const ImportProgress& progress,
                                                int jet3CodePage = 0, int heldLock = -1);

// accessRowCount of each table, read in the child.
std::vector<std::optional<std::uint64_t>> accessRowCountsInChild(
    const std::filesystem::path& access, const std::vector<std::string>& tables);

// The program: installed in libexec/zarvel beside bin/, or built in the build tree of a
// program run from there.
std::filesystem::path accessReaderProgram();

}  // namespace zarvel::db
