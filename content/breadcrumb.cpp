#include "content/breadcrumb.h"

#include <unordered_set>

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "content/plain_text.h"

namespace zarvel::content {

std::vector<TrailStep> subjectTrail(const db::Database& db, const Schema& schema,
                                    std::int32_t subjectId) {
    // Upwards one level at a time; a subject met a second time means the parent ids cycle.
    std::vector<TrailStep> trail;
    std::unordered_set<std::int32_t> visited;
    for (std::int32_t id = subjectId; visited.insert(id).second;) {
        db::Query q(db);
        q.setSql("Select * from " + schema.subjectsTable + " Where " + schema.subjectIdCol + " = " +
                 std::to_string(id));
        q.open();
        if (q.eof()) break;
        trail.push_back(
            {q.valueAsText(schema.subjectIdCol), q.valueAsText(schema.subjectTitleCol)});
        id = text::toInt32(q.valueAsText(schema.subjectParentCol));
        if (id <= 0) break;
    }
    return trail;
}

std::string createNavigation(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                             FillState& fill, std::int32_t subjectId) {
    for (const TrailStep& step : subjectTrail(db, schema, subjectId)) {
        const std::string separator =
            fill.breadcrumb.empty() ? std::string{}
                                    : "&nbsp; <img src=\"" + paths.dataDir + "images/sep.gif\"> ";
        fill.breadcrumb = "<a class=\"abcd\" href=\"" + paths.indexPath + "?id=" + step.id + "\">" +
                          step.title + "</a>" + separator + fill.breadcrumb;
    }
    return "<table height=\"100%\" dir=\"rtl\" class=\"h4\" border=\"0\">  <tr>    <td "
           "align=\"right\" width=\"100%\">" +
           fill.breadcrumb + "</td></tr></table>";
}

std::string subjectPathText(const db::Database& db, const Schema& schema, std::int32_t subjectId) {
    std::string path;
    for (const TrailStep& step : subjectTrail(db, schema, subjectId))
        path = plainText(step.title) + (path.empty() ? "" : " › ") + path;
    return path;
}

}  // namespace zarvel::content
