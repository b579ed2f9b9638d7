#pragma once

#include <cstdint>
#include <string>

namespace zarvel {
struct Schema;
struct ViewerState;
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::content {

// The trail from a top-level subject down to the given one, each step a link, as the header
// table of a subject or question page. Each level's link goes in front of
// `state.breadcrumb`; the walk stops at a subject it meets a second time.
std::string createNavigation(const db::Database& db, const Schema& schema, ViewerState& state,
                             std::int32_t subjectId);

}  // namespace zarvel::content
