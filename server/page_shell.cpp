#include "server/page_shell.h"

#include "content/html_text.h"
#include "server/chrome.h"

namespace zarvel::server {

using content::escapeHtml;

PageShell::PageShell(WebPaths paths, Parts parts)
    : paths_(std::move(paths)), parts_(std::move(parts)) {
    const WebPaths& p = paths_;
    headEnd_ = "\">\n";
    // The start page's style sheet first, so that the web's rules win where both set one.
    headEnd_ += parts_.style;
    headEnd_ += "<link rel=\"stylesheet\" href=\"" + p.url("zarvel/web.css") + "\">\n";
    headEnd_ +=
        "<link rel=\"stylesheet\" id=\"zmenu-fonts\" href=\"" + p.url("fonts.css") + "\">\n";
    headEnd_ += "<link rel=\"icon\" href=\"" + p.url("favicon.ico") + "\">\n";
    headEnd_ += "<link rel=\"search\" type=\"application/opensearchdescription+xml\" href=\"" +
                p.url("opensearch.xml") + "\" title=\"" + escapeHtml(parts_.collection) + "\">\n";
    headEnd_ += "<script src=\"" + p.url("zarvel/web.js") + "\" defer></script>\n";
    headEnd_ += "</head>\n<body id=\"myBody\">\n";
    headEnd_ += "<a id=\"skip-link\" href=\"#page_content\">رفتن به متن صفحه</a>\n";

    beforeCell_ = "\n<div id=\"zarvel-page\">\n";
    beforeCell_ += "<nav id=\"zarvel-menu\" aria-label=\"موضوعات\">\n";
    if (!parts_.menuScriptUrl.empty()) {
        beforeCell_ +=
            "<button id=\"menu-button\" type=\"button\" aria-expanded=\"false\" "
            "aria-controls=\"menu-tree\">موضوعات</button>\n"
            "<div id=\"menu-tree\" hidden></div>\n";
    }
    beforeCell_ += "<img id=\"menu-header\" src=\"" + p.url("images/menu_header.jpg") +
                   "\" alt=\"\" loading=\"lazy\">\n";
    if (!parts_.menuScriptUrl.empty()) {
        beforeCell_ += "<div id=\"menu-place\" data-scripts=\"" + p.url("milonic_src.js") + " " +
                       p.url("mmenudom.js") + " " + escapeHtml(parts_.menuScriptUrl) +
                       "\"></div>\n";
    }
    beforeCell_ += "<img id=\"menu-footer\" src=\"" + p.url("images/menu_footer.jpg") +
                   "\" alt=\"\" loading=\"lazy\">\n";
    beforeCell_ += "</nav>\n<div id=\"zarvel-main\">\n<main id=\"page_content\">";
}

std::string PageShell::page(const PageMeta& meta, const WebQuery& query, std::string_view content,
                            std::string_view google, std::string_view message) const {
    std::string html;
    html.reserve(headEnd_.size() + beforeCell_.size() + content.size() + google.size() + 8192);
    html += "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    if (meta.refreshAfter > 0) {
        html +=
            "<meta http-equiv=\"refresh\" content=\"" + std::to_string(meta.refreshAfter) + "\">\n";
    }
    html += "<title>" + escapeHtml(meta.title) + "</title>\n";
    html += "<meta name=\"description\" content=\"" + escapeHtml(meta.description);
    html += headEnd_;
    html += chromeHtml(paths_, parts_.scopes, query, message);
    html += beforeCell_;
    html += content;
    html += "</main>\n<div id=\"google\">";
    html += google;
    html += "</div>\n</div>\n</div>\n</body>\n</html>\n";
    return html;
}

}  // namespace zarvel::server
