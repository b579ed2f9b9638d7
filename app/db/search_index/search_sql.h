#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/search_index/search_columns.h"
#include "app/db/search_index/search_index_layout.h"

namespace zarvel::db {

class Query;

// The two ways to find the questions that hold a phrase in their title, text or answer, in
// stored order. The phrase is a bound value: "%" and "_" in it are plain characters.

// By reading every question of the scope: `scopeIds` is a list of subject ids that the
// subtree walk wrote, or "-1" for every subject.
void setScanSearch(Query& query, const SearchColumns& columns, std::string_view scopeIds,
                   const std::string& phrase);

// By the attached index: `match` is indexPhrase(phrase); `scope` the sorted subject ids, or
// nothing for every subject. Each part of the index that the scope touches gives the rows it
// holds in the scope; the rows the index leaves out are scanned.
void setIndexedSearch(Query& query, const SearchColumns& columns, const SearchIndexLayout& index,
                      const std::optional<std::vector<std::int64_t>>& scope,
                      const std::string& match, const std::string& phrase);

// By the index's word lists, over every subject: the rows of its parts that hold the phrase
// (see found_rows.h), and the odd rows, tested as the scan tests them. Only for a phrase that
// the lists answer (WordLists::answers).
void setWordListSearch(Query& query, const SearchColumns& columns, const SearchIndexLayout& index,
                       const std::string& phrase);

}  // namespace zarvel::db
