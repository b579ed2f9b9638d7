#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zarvel {
struct ReaderSettings;
struct FillState;
struct HistoryState;
struct SearchState;
namespace content {
class ContentBuilder;
struct PageParameters;
class PageDocument;
struct SearchBox;
}  // namespace content
}  // namespace zarvel

namespace zarvel::browser {

// The search box text that adds the author credits below the results.
inline constexpr std::string_view kCreditsTrigger = "tavel_norin";

// The end of a fill, once the page has taken the content (which may come after insertHtml has
// returned).
struct FillEnd {
    // False when the page of the fill has been left meanwhile: the fill then records nothing.
    std::function<bool()> pageStillShown;
    // Called after the record.
    std::function<void()> recorded;
    // The address recorded in place of the page's own, when not empty (an action of the
    // reader's own pages left out, so that back and forward do not do it again).
    std::string recordAs;
};

// Fills the shown page: builds the content for the page's "id" (or the search results while
// the search runs), writes it into "page_content" and records the address in the history.
// `parameters` are those of the page's address, read once by the caller.
void insertHtml(const content::PageParameters& parameters, const SearchState& search,
                FillState& fill, HistoryState& history, content::ContentBuilder& builder,
                const content::SearchBox& box, const ReaderSettings& settings,
                content::PageDocument& document, FillEnd end = {});

// The three author credit lines.
std::string authorCredits(const ReaderSettings& settings);

}  // namespace zarvel::browser
