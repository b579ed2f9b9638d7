#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvel::db {

// The reader's queries are written in the Access (Jet) dialect; this is the one place that
// turns them into SQLite's forms with the same meaning:
//  - "Select TOP n ..." becomes "Select ... LIMIT n";
//  - "order by" a title column sorts with the Persian collation.
// Backquoted names, "Where 1", "1=2", Left(...) and "in (...)" are SQLite already.
std::string jetToSqlite(std::string_view jet, const std::vector<std::string>& titleColumns);

}  // namespace zarvel::db
