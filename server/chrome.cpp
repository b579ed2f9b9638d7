#include "server/chrome.h"

#include "content/html_text.h"
#include "server/web_query.h"

namespace zarvel::server {

std::string chromeHtml(const WebPaths& paths, const std::vector<page::ScopeEntry>& scopes,
                       const WebQuery& query, std::string_view message) {
    using content::escapeHtml;
    std::string h = "<header id=\"zarvel-chrome\" dir=\"rtl\">";
    h += "<a id=\"home\" href=\"" + paths.base() + "\" title=\"صفحه اصلي\"><img src=\"" +
         paths.url("zarvel/home.jpg") + "\" srcset=\"" + paths.url("zarvel/home@2x.jpg") +
         " 2x\" width=\"25\" height=\"26\" alt=\"صفحه اصلي\"></a>";
    h += "<form id=\"search\" action=\"" + paths.base() + "\" method=\"get\" role=\"search\">";
    h += "<input id=\"what_txt\" name=\"phrase\" type=\"text\" dir=\"rtl\" maxlength=\"" +
         std::to_string(kMaxPhraseCharacters) + "\" aria-label=\"عبارت جستجو\" value=\"" +
         escapeHtml(query.phrase.value_or("")) + "\">";
    h += "<select id=\"where_cmb2\" name=\"scope\" dir=\"rtl\" aria-label=\"محدوده جستجو\">";
    const std::string selected = std::to_string(query.scope);
    for (const page::ScopeEntry& e : scopes) {
        h += "<option value=\"" + escapeHtml(e.id) + "\"" + (e.id == selected ? " selected" : "") +
             ">" + escapeHtml(e.title) + "</option>";
    }
    h += "</select>";
    h += "<input id=\"exact_chbox\" name=\"exact\" type=\"checkbox\" value=\"1\"";
    if (query.exact) h += " checked";
    h += "><label id=\"Label2\" for=\"exact_chbox\">جستجوي دقيق</label>";
    h += "<button id=\"searchBtn\" type=\"submit\" title=\"جستجو\"><img src=\"" +
         paths.url("zarvel/search.jpg") + "\" srcset=\"" + paths.url("zarvel/search@2x.jpg") +
         " 2x\" width=\"19\" height=\"18\" alt=\"جستجو\"></button>";
    h += "</form>";
    if (!message.empty()) {
        h += "<p id=\"message\" role=\"alert\">" + escapeHtml(message) + "</p>";
    }
    h += "</header>";
    return h;
}

}  // namespace zarvel::server
