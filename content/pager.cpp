/*
 * Writes the links that move between the pages of a listing, from the counts kept in the viewer
 * state. pageStrip only builds text, and createPager places it in the shown page, so the paging
 * fields must be set before either is called.
 */
#include "content/pager.h"

#include "app/core/viewer_state.h"
#include "content/page_document.h"

namespace zarvel::content {

std::optional<std::string> pageStrip(const ViewerState& state, std::int32_t currentId) {
    if (state.recordCount <= state.pageSize) return std::nullopt;

    // 64-bit so that a page number from an edited address cannot overflow.
    const std::int64_t current = state.currentPage;
    // The window reaches five pages to each side, and near the start it is widened to ten. Page 2
    // gives 1 to 7, widened to 10; page 20 of 22 gives 15 to 25, cut to 22.
    std::int64_t first = current - 5;
    if (first < 1) first = 1;
    std::int64_t last = current + 5;
    if (last - first < 10) last = first + 9;
    if (last > state.pageCount) last = state.pageCount;

    const std::string linkStart =
        " <td><a href=\"" + state.indexPath + "?id=" + std::to_string(currentId);
    // The results' links say what was searched where the page must (the web edition).
    const std::string linkEnd = currentId == -1 ? state.searchLinkSuffix + "\">" : "\">";
    const auto link = [&](std::int64_t n) {
        return linkStart + "?page=" + std::to_string(n) + linkEnd;
    };
    std::string strip =
        "<table cellpadding=\"3\" cellspacing=\"3\" dir=\"rtl\" align=\"center\" border=\"0\" "
        "style=\"border:solid 0px blue\"><tr>";
    if (current > 1) {
        strip += link(1) + " صفحه اول </a></td>";
        strip += link(current - 1) + " صفحه قبل </a></td>";
    }
    for (std::int64_t n = first; n <= last; ++n) {
        strip += link(n) + " ";
        if (n == current) {
            strip += "<b><font color=\"red\">" + std::to_string(n) + "</font></b>";
        } else {
            strip += std::to_string(n);
        }
        strip += " </a></td>";
    }
    if (current < state.pageCount) {
        strip += link(current + 1) + " صفحه بعد </a></td>";
        strip += link(state.pageCount) + " صفحه آخر </a></td>";
    }
    strip += "</tr></table>";
    return strip;
}

void createPager(const ViewerState& state, std::int32_t currentId, PageDocument& document) {
    // Without a strip nothing is written, and the element keeps what it held.
    if (auto strip = pageStrip(state, currentId))
        document.setInnerHtml("google", std::move(*strip));
}

}  // namespace zarvel::content
