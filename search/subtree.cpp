#include "search/subtree.h"

#include <unordered_set>
#include <vector>

#include "app/core/schema.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"

namespace zarvel::search {

std::string findAllChilds(const db::Database& db, const Schema& schema, SearchState& state,
                          std::int32_t subjectId) {
    // An explicit stack instead of recursion: a deep tree cannot exhaust the call stack.
    std::vector<std::int32_t> pending = {subjectId};
    std::unordered_set<std::int32_t> visited;
    db::Query children(db);
    std::vector<std::int32_t> found;
    while (!pending.empty()) {
        const std::int32_t id = pending.back();
        pending.pop_back();
        if (!visited.insert(id).second) continue;
        state.scopeIds += "," + std::to_string(id);
        children.setSql("Select * from " + schema.subjectsTable + " Where " +
                        schema.subjectParentCol + " = " + std::to_string(id));
        children.open();
        found.clear();
        for (; !children.eof(); children.next()) {
            found.push_back(children.fieldAsInteger(schema.subjectIdCol));
        }
        // Reversed, so that the first child is walked first.
        pending.insert(pending.end(), found.rbegin(), found.rend());
    }
    return state.scopeIds;
}

std::string getAllChilds(const db::Database& db, const Schema& schema, SearchState& state,
                         std::int32_t subjectId) {
    return findAllChilds(db, schema, state, subjectId).substr(1);
}

}  // namespace zarvel::search
