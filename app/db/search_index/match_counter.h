#pragma once

#include <filesystem>
#include <string_view>

#include "app/core/search_rule.h"
#include "app/db/search_index/search_index_layout.h"

struct sqlite3;

namespace zarvel::db {

// Counting the results is the longest part of a search: the questions are counted at once on
// a few threads, each on a read-only connection of its own to the database (with the index
// attached when there is one) and each on its own stretch of rowids, so that no two read the
// same pages. Their page caches are small: a count reads each page once.

// zarvel_count_matches(table, phrase, phrase, phrase, match, table, ...): the sum, over the
// index's FTS5 tables named, of the rows that the match finds there and, unless the phrase is
// Null, whose title, text or answer holds the phrase (zarvel_contains by `folding`; the phrase
// comes three times, as the rows' query binds it). A tested phrase whose trigrams are together in
// few rows has those rows looked up; one in a quarter of the questions or more, over every part, is
// counted by reading the questions in order instead (all but the odd rows, which the caller
// counts). Registered on the reader's
// connection once the index is attached there.
inline constexpr std::string_view kCountMatchesFunction = "zarvel_count_matches";
// `cacheCopy`: the database is the cache's copy of an Access file (see openEngineFile).
void registerMatchCounter(sqlite3* db, const std::filesystem::path& databaseFile, bool cacheCopy,
                          const std::filesystem::path& indexFile, const SearchIndexLayout& layout,
                          text::SearchFolding folding);
// Takes it away again, with its connections to the index.
void unregisterMatchCounter(sqlite3* db);

// zarvel_count_scan(scope, phrase, ...): the questions whose title, text or answer holds the
// phrase, within the subjects of `scope` (a list of whole numbers, or Null for every subject).
// The values after the phrase are not used: they let the count take the values of the rows'
// query. Registered on the reader's connection when it opens with the searched columns.
inline constexpr std::string_view kCountScanFunction = "zarvel_count_scan";
void registerScanCounter(sqlite3* db, const std::filesystem::path& databaseFile, bool cacheCopy,
                         const SearchColumns& columns, text::SearchFolding folding);

}  // namespace zarvel::db
