#include "browser/fill_cycle.h"

#include "app/core/reader_settings.h"
#include "app/core/viewer_state.h"
#include "browser/history.h"
#include "content/content_builder.h"
#include "content/html_text.h"
#include "content/page_address.h"
#include "content/page_document.h"

namespace zarvel::browser {

namespace {

// "https://zarvel.example/about" -> "zarvel.example"
std::string hostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    return std::string(url.substr(0, url.find_first_of("/?#")));
}

std::string creditLine(const std::string& inner) {
    return "<br><center><font class=\"h4\">" + inner + "</font></center>";
}

}  // namespace

std::string authorCredits(const ReaderSettings& r) {
    return creditLine(content::escapeHtml(r.creditText)) +
           creditLine("<a href=\"mailto:" + content::escapeHtml(r.creditEmail) + "\">" +
                      content::escapeHtml(r.creditEmail) + "</a>") +
           creditLine("<a href=\"" + content::escapeHtml(r.creditSite) + "\">" +
                      content::escapeHtml(hostOf(r.creditSite)) + "</a>");
}

void insertHtml(const content::PageParameters& parameters, const SearchState& search,
                FillState& fill, HistoryState& history, content::ContentBuilder& builder,
                const content::SearchBox& box, const ReaderSettings& settings,
                content::PageDocument& document, FillEnd end) {
    // The page strip and the content reach the page together.
    const content::HeldWrites held(document);
    std::string html;
    if (search.searchMode) {
        fill.currentId = -1;
        html = builder.createContent(parameters, fill.currentId, box, document);
        if (box.text == kCreditsTrigger) html += authorCredits(settings);
    } else {
        fill.currentId = parameters.idNumber();
        html = builder.createContent(parameters, fill.currentId, box, document);
    }
    // The address is recorded once the content is in, found or not; a failure of the
    // injection ends the fill without an entry, and so does a load that began meanwhile: the
    // fill belonged to the page it left.
    document.setInnerHtml(
        "page_content", std::move(html), [&history, &document, end = std::move(end)](bool) {
            if (end.pageStillShown && !end.pageStillShown()) return;
            recordHistory(history, end.recordAs.empty() ? document.address() : end.recordAs);
            if (end.recorded) end.recorded();
        });
}

}  // namespace zarvel::browser
