#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/db/search_index/search_columns.h"

struct sqlite3;

namespace zarvel::db {

// How the questions are divided into the parts of a search index: one part for each top-level
// subject's questions, the largest first; past kMaxIndexParts the smallest share one; and one
// for the questions filed under no subject of the tree.
struct IndexPartPlan {
    struct Part {
        std::vector<std::int64_t> subjects;  // sorted
        std::uint64_t questions = 0;
        bool remainder = false;
    };
    std::vector<Part> parts;
    std::unordered_map<std::int64_t, std::size_t> partOfSubject;
    std::size_t remainder = 0;  // the part of rows filed under no subject; parts.size(): none
    std::uint64_t total = 0;    // questions
    // The database's text encoding. The index's files are made in it: SQLite attaches only
    // files of the encoding of the main one.
    std::string encoding = "UTF-8";
};

inline constexpr std::size_t kMaxIndexParts = 24;

// The plan for the questions of `source` as they are now.
IndexPartPlan planIndexParts(sqlite3* source, const SearchColumns& columns);

}  // namespace zarvel::db
