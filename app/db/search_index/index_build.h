#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/db/cache_key.h"
#include "app/db/search_index/search_columns.h"

namespace zarvel::db {

// Rows done and rows in all, while an index is built.
using IndexProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Writes the search index of `database` to `building`, a new file, in four stages: the plan of
// the parts read from the database; the parts dealt to workers; the workers run at once, each
// on a thread and files of its own (its parts, and its word lists in segments); their files
// merged into `building`, with `key`. Progress is
// reported on the calling thread; `cancel`, when set, stops the build. On failure nothing the
// build made is left behind. `cacheCopy`: the database is the cache's copy of an Access file.
// `wordListBytes`: the memory the workers' word lists take together before each writes its own
// to disk (0: the build's own share).
void buildIndexFile(const std::filesystem::path& database, bool cacheCopy,
                    const SearchColumns& columns, const std::filesystem::path& building,
                    const CacheKey& key, const IndexProgress& progress,
                    const std::atomic<bool>* cancel, std::size_t threads,
                    std::size_t wordListBytes = 0);

}  // namespace zarvel::db
