#pragma once

#include <filesystem>
#include <string_view>

#include "app/db/search_index_layout.h"

struct sqlite3;

namespace zarvel::db {

// The SQL function zarvel_count_matches(table, phrase, table, phrase, ...): the sum of the
// rows that match the phrase in each of the index's FTS5 tables. Counting a common phrase is
// the longest part of a search; the parts are counted at once, each on a thread and a
// read-only connection of its own to the index file. Registered on the reader's connection
// once the index is attached there.
inline constexpr std::string_view kCountMatchesFunction = "zarvel_count_matches";
void registerMatchCounter(sqlite3* db, const std::filesystem::path& indexFile,
                          const SearchIndexLayout& layout);

}  // namespace zarvel::db
