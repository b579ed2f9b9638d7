#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One subject of a trail, its id and title as stored.
struct TrailStep {
    std::string id;
    std::string title;
};

// The subjects from the given one up to its top-level subject, the given one first; the walk
// stops at a subject it meets a second time, and at one that is not there.
std::vector<TrailStep> subjectTrail(const db::Database& db, const Schema& schema,
                                    std::int32_t subjectId);

// The trail as plain text, from the top down, " › " between the steps.
std::string subjectPathText(const db::Database& db, const Schema& schema, std::int32_t subjectId);

}  // namespace zarvel::content
