#include "content/breadcrumb.h"

#include <unordered_set>

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"

namespace zarvel::content {

std::string createNavigation(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                             FillState& fill, std::int32_t subjectId) {
    // Upwards one level at a time; a subject met a second time means the parent ids cycle.
    std::unordered_set<std::int32_t> visited;
    for (std::int32_t id = subjectId; visited.insert(id).second;) {
        const std::string separator =
            fill.breadcrumb.empty() ? std::string{}
                                    : "&nbsp; <img src=\"" + paths.dataDir + "images/sep.gif\"> ";
        db::Query q(db);
        q.setSql("Select * from " + schema.subjectsTable + " Where " + schema.subjectIdCol + " = " +
                 std::to_string(id));
        q.open();
        if (q.eof()) break;
        const std::string idText = q.valueAsText(schema.subjectIdCol);
        const std::string parent = q.valueAsText(schema.subjectParentCol);
        const std::string title = q.valueAsText(schema.subjectTitleCol);
        fill.breadcrumb = "<a class=\"abcd\" href=\"" + paths.indexPath + "?id=" + idText + "\">" +
                          title + "</a>" + separator + fill.breadcrumb;
        id = text::toInt32(parent);
        if (id <= 0) break;
    }
    return "<table height=\"100%\" dir=\"rtl\" class=\"h4\" border=\"0\">  <tr>    <td "
           "align=\"right\" width=\"100%\">" +
           fill.breadcrumb + "</td></tr></table>";
}

}  // namespace zarvel::content
