#pragma once

#include <chrono>
#include <filesystem>

#include "app/db/sqlite_handle.h"

namespace zarvel::db {

// How long a read waits for another program that holds the database before it fails.
inline constexpr std::chrono::milliseconds kBusyWait{5000};

// A SQLite database of the user's own, opened read-only so that nothing is ever created or
// changed beside it, also in a folder the user may not write:
// - a file in rollback-journal mode is opened read-only as it is: that creates nothing, and a
//   writer's locks are honoured;
// - a file in write-ahead-log mode without a log beside it has no writer and nothing to
//   recover; it is opened as immutable, since even a read-only connection would create the
//   log and its index;
// - with a log beside it, a writer is at work (or stopped before it was done): the log and its
//   index are there already and are read as SQLite reads them.
// Reads wait up to `busyWait` for a writer that holds the file; after that the failure says
// that another program holds it.
SqliteHandle openCollectionFile(const std::filesystem::path& file, int flags,
                                std::chrono::milliseconds busyWait = kBusyWait);

// The file the queries read, read-only: the user's own SQLite file (openCollectionFile), or the
// cache's copy of an Access file when `cacheCopy`, read through its page checks (cache_file.h).
SqliteHandle openEngineFile(const std::filesystem::path& file, bool cacheCopy, int flags,
                            std::chrono::milliseconds busyWait = kBusyWait);

}  // namespace zarvel::db
