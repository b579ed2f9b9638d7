#pragma once

#include <string>
#include <string_view>

namespace zarvel {
struct Schema;
namespace db {
class Database;
class Query;
}  // namespace db
}  // namespace zarvel

namespace zarvel::content {

// How a search is answered: the search index's word lists, its trigrams, or the scan of every
// question in the scope.
enum class SearchWay { WordLists, Trigrams, Scan };

// The way setSearchResultsQuery takes for this phrase and scope on this connection.
SearchWay searchWay(const db::Database& db, std::string_view scopeIds, const std::string& phrase);

// Sets the query to the questions that hold the phrase in their title, text or answer, within
// the subjects of `scopeIds` ("-1": every subject), in stored order. The phrase is a bound
// value: "%" and "_" in it are plain characters; yeh and kaf forms and Latin letter case match
// each other. The search index answers
// when it can; the SQL of both ways is in app/db/search_index/search_sql.h.
void setSearchResultsQuery(db::Query& query, const Schema& schema, std::string_view scopeIds,
                           const std::string& phrase);

}  // namespace zarvel::content
