#pragma once

#include <cstdint>
#include <string>

namespace zarvel {
struct Schema;
struct SearchState;
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::search {

// Appends "," and the id of the subject and of every subject below it to state.scopeIds, in
// depth-first pre-order with children in database order; returns the accumulated text. A
// subject met a second time (parent ids that cycle) is not walked again.
std::string findAllChilds(const db::Database& db, const Schema& schema, SearchState& state,
                          std::int32_t subjectId);

// The subject's id followed by the ids of all subjects below it, comma-separated ("-1" for
// all groups, since no subject has the parent -1). The caller empties state.scopeIds first.
std::string getAllChilds(const db::Database& db, const Schema& schema, SearchState& state,
                         std::int32_t subjectId);

}  // namespace zarvel::search
