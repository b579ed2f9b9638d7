#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page/start_page.h"
#include "server/page_meta.h"
#include "server/web_paths.h"

namespace zarvel::server {

struct WebQuery;

// The web edition's page around the reader's two cells: a document in standards mode, in
// Persian from right to left, as wide as the device; its title and description; the reader's
// frame with the search form; the subject menu, whose scripts and tree come as files of their
// own; and the cells "page_content" and "google" as the desktop reader fills them.
class PageShell {
public:
    struct Parts {
        std::string collection;     // the collection's name, for titles
        std::string style;          // the start page's style sheet, whole elements
        std::string menuScriptUrl;  // the menu's own script; empty when there is none
        std::vector<page::ScopeEntry> scopes;
    };

    PageShell(WebPaths paths, Parts parts);

    std::string page(const PageMeta& meta, const WebQuery& query, std::string_view content,
                     std::string_view google, std::string_view message = {}) const;

    const std::string& collection() const { return parts_.collection; }
    const WebPaths& paths() const { return paths_; }

private:
    WebPaths paths_;
    Parts parts_;
    std::string headEnd_;     // after the description, to the chrome
    std::string beforeCell_;  // after the chrome, to page_content's opening tag
};

}  // namespace zarvel::server
