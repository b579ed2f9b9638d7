#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/search_index/search_columns.h"

namespace zarvel::db {

// What the queries need to know of a search index: its parts. The questions are divided by
// the top-level subject they are filed under, one FTS5 table for each, so that a search within
// one top-level subject reads only that part of the index. The subjects each part holds are
// read only for such a search (see PartSubjects).
struct SearchIndexLayout {
    struct Part {
        std::string table;        // the FTS5 table, in the attached schema
        std::int64_t number = 0;  // in the file's table of parts
        bool remainder = false;   // rows whose subject is no subject of the tree: never whole
    };
    std::vector<Part> parts;
    // Rows whose text the tokenizer would not keep byte for byte (a zero character, a byte
    // that is not UTF-8, U+FFFE or U+FFFF): listed by rowid and searched by the scan.
    bool oddRows = false;
    // The columns it was made from, which the count tests a longer phrase on.
    SearchColumns columns;
};

// The subjects of each part, in the order of the layout's parts, each sorted; none for the part
// of the remaining rows.
using PartSubjects = std::vector<std::vector<std::int64_t>>;

// The schema name under which the reader's connection attaches the index.
inline constexpr std::string_view kSearchSchema = "zarvel_search";

}  // namespace zarvel::db
