#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page/start_page.h"
#include "server/web_paths.h"

namespace zarvel::server {

struct WebQuery;

// The reader's frame above the page, as HTML: the header picture with the search form on it
// (phrase, scope, exact, the search button) and the home button, placed as in the window.
// The form sends a GET, so that a results page is an address of its own.
std::string chromeHtml(const WebPaths& paths, const std::vector<page::ScopeEntry>& scopes,
                       const WebQuery& query, std::string_view message);

}  // namespace zarvel::server
