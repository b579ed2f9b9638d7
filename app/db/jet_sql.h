#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::db {

// The reader's queries are written in the Access (Jet) dialect; this is the one place that
// turns them into SQLite's forms with the same meaning:
//  - "Select TOP n ..." becomes "Select ... LIMIT n";
//  - "order by" a title column sorts with the Persian collation;
//  - a "Select * from <table>" without "order by" returns the rows in the table's stored
//    order, the order in which the pages list them, even where an index answers the condition;
//  - Left(...) is the reader's own function (SQLite reserves the name for joins).
// Backquoted names, "Where 1", "1=2" and "in (...)" are SQLite already.
struct Dialect {
    std::vector<std::string> titleColumns;
    std::vector<std::string> tablesWithoutRowid;  // their stored order is their key's
};

// Which order the rows of the translation come in: the one the query means, or any order, for
// a query that only counts its rows and so need not pay for the stored order.
enum class RowOrder { AsAsked, Any };

std::string jetToSqlite(std::string_view jet, const Dialect& dialect,
                        RowOrder order = RowOrder::AsAsked);

// The translation as a statement that serves again for other values: a whole number that a
// column is compared to with "=" becomes a parameter, so that the child lists of all subjects
// are one statement. The query's own "?" keep their places as ?1, ?2, ...; the numbers follow
// them, from `firstValue` on.
struct ReusableSql {
    std::string sql;
    std::vector<std::int64_t> values;
    int firstValue = 1;
    bool numbered = false;  // false: the query names its parameters itself, and keeps them
};

ReusableSql jetToReusableSqlite(std::string_view jet, const Dialect& dialect,
                                RowOrder order = RowOrder::AsAsked);

}  // namespace zarvel::db
