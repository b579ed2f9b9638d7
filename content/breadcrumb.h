#pragma once

#include <cstdint>
#include <string>

namespace zarvel {
struct Schema;
struct FillState;
struct ViewerPaths;
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::content {

// The trail from a top-level subject down to the given one, each step a link, as the header
// table of a subject or question page. Each level's link goes in front of
// `fill.breadcrumb`; the walk stops at a subject it meets a second time.
std::string createNavigation(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                             FillState& fill, std::int32_t subjectId);

}  // namespace zarvel::content
