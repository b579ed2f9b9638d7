#include "server/open_search.h"

#include "app/core/utf8.h"
#include "content/html_text.h"

namespace zarvel::server {

std::string siteOrigin(std::string_view host, std::string_view forwardedProto) {
    if (host.empty() || host.size() > 255) return {};
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) return {};
    }
    const std::string scheme = forwardedProto == "https" ? "https://" : "http://";
    return scheme + std::string(host);
}

std::string openSearchDescription(std::string_view collection, std::string_view origin,
                                  const WebPaths& paths) {
    using content::escapeHtml;
    const std::string site = std::string(origin) + paths.base();
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<OpenSearchDescription xmlns=\"http://a9.com/-/spec/opensearch/1.1/\">\n";
    // At most 16 characters, as the format asks.
    x += "<ShortName>" + escapeHtml(text::leftCharacters(collection, 16)) + "</ShortName>\n";
    x += "<Description>جستجو در " + escapeHtml(collection) + "</Description>\n";
    x += "<InputEncoding>UTF-8</InputEncoding>\n";
    x += "<Image width=\"16\" height=\"16\" type=\"image/x-icon\">" + escapeHtml(site) +
         "favicon.ico</Image>\n";
    x += "<Url type=\"text/html\" method=\"get\" template=\"" + escapeHtml(site) +
         "?phrase={searchTerms}&amp;scope=-1\"/>\n";
    x += "<moz:SearchForm xmlns:moz=\"http://www.mozilla.org/2006/browser/search/\">" +
         escapeHtml(site) + "</moz:SearchForm>\n";
    x += "</OpenSearchDescription>\n";
    return x;
}

}  // namespace zarvel::server
