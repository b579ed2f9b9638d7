#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/failure.h"
#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/core/viewer_state.h"
#include "app/db/search_index/title_list.h"
#include "content/suggestions.h"
#include "page/start_page.h"
#include "server/connection_pool.h"
#include "server/page_meta.h"
#include "server/page_shell.h"
#include "server/web_paths.h"

namespace zarvel::engine {
class Reader;
}

namespace zarvel::server {

struct WebQuery;

// A search that would read every question, refused while others do.
class ScanRefused : public Failure {
public:
    using Failure::Failure;
};

// The two cells of a page, as the desktop reader fills them for the same address, and what
// the page is about.
struct PageCells {
    std::string pageContent;
    std::string google;
    PageMeta meta;
};

// Renders the pages of a collection for web requests: the page_content and google cells filled
// exactly as the desktop reader's fill does, each request on a viewer state of its own and a
// connection of the pool, in the web edition's own page (PageShell). The start page gives its
// style sheet, its title and its menu, which goes out as a script file of its own.
class PageRenderer {
public:
    // `reader` is activated (its menu page written); it is only read here. The pages name
    // the site's addresses under `paths`. Searches use the collection's search index when
    // `useIndex` and the index is current.
    PageRenderer(engine::Reader& reader, std::size_t connections, WebPaths paths = WebPaths(),
                 bool useIndex = true);

    // The cells of the query's page. A search that would read every question first asks
    // `beforeScan`, when given, and is refused (ScanRefused) when it says no.
    PageCells cells(const WebQuery& query, const std::function<bool()>& beforeScan = {});

    // The whole page: chrome (with an optional message) and these cells. A page of a message
    // alone is titled with it.
    std::string page(const WebQuery& query, const PageCells& cells,
                     std::string_view message = {}) const;

    // The connections at rest let go of their caches (see ConnectionPool::releaseMemory).
    void releaseMemory() { pool_->releaseMemory(); }

    // The menu's script, served at its path (root-relative, named by its content).
    const std::string& menuScriptPath() const { return menuScriptPath_; }
    const std::string& menuScript() const { return menuScript_; }

    // The collection's name in the pages' titles: [Reader] title, else the start page's.
    const std::string& collectionTitle() const { return shell_->collection(); }

    // Whether the query asks for a page of search results.
    static bool isSearch(const WebQuery& query);

    // One page of a search's results, as its results page lists them: the same query, the
    // same count and order. `beforeScan` as for cells().
    struct ResultRow {
        std::string id, subject, title;
    };
    struct Results {
        std::int32_t total = 0, page = 1, pages = 0;
        std::vector<ResultRow> rows;
    };
    Results results(const WebQuery& query, std::int32_t page,
                    const std::function<bool()>& beforeScan = {});

    // A question as its page shows it (its answer's links made the reader's own); nothing when
    // no question has this id.
    struct Question {
        std::string id, subject, title, question, answer;
    };
    std::optional<Question> question(std::int32_t id);

    // The titles offered as one types (content::suggestionsFor), over every subject; nothing
    // while they are off, without the index, or when they took too long. `phrase` is one the
    // search takes.
    bool offersSuggestions() const { return titles_ != nullptr; }
    std::optional<std::vector<content::Suggestion>> suggestions(std::string_view phrase);

    // The pages' entity tag, from their content (see collectionTag).
    const std::string& tag() const { return tag_; }

    // Whether searches use the search index.
    bool indexed() const { return indexed_; }
    // The files the pages are read from: the engine's (an Access file's copy), the one the
    // settings name, and the search index (empty when not used); whether the engine's is the
    // cache's copy.
    const std::filesystem::path& engineFile() const { return engineFile_; }
    const std::filesystem::path& sourceFile() const { return sourceFile_; }
    const std::filesystem::path& indexFile() const { return indexFile_; }
    bool cacheCopy() const { return cacheCopy_; }

    // The path of the start page, which is also the data folder's for the pages.
    static constexpr std::string_view kStartPath = "/";

    const WebPaths& paths() const { return paths_; }

private:
    WebPaths paths_;
    Schema schema_;
    ReaderSettings settings_;
    ViewerState base_;
    bool indexed_ = false;
    std::string menuScriptPath_;
    std::string menuScript_;
    std::unique_ptr<PageShell> shell_;
    std::string tag_;
    std::filesystem::path engineFile_, sourceFile_, indexFile_;
    bool cacheCopy_ = false;
    std::unique_ptr<ConnectionPool> pool_;
    std::unique_ptr<db::TitleList> titles_;  // while suggestions are on and the index is used
};

}  // namespace zarvel::server
