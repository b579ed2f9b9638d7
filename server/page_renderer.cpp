#include "server/page_renderer.h"

#include <filesystem>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "app/engine/reader.h"
#include "browser/fill_cycle.h"
#include "content/content_builder.h"
#include "page/page_files.h"
#include "page/page_template.h"
#include "search/search_command.h"
#include "search/subtree.h"
#include "server/cell_document.h"
#include "server/chrome.h"
#include "server/menu_pictures.h"
#include "server/start_page_parts.h"
#include "server/web_query.h"

namespace zarvel::server {

namespace fs = std::filesystem;

namespace {

std::string fileKey(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto time = fs::last_write_time(file, ec).time_since_epoch().count();
    return file.string() + "|" + std::to_string(size) + "|" + std::to_string(time);
}

}  // namespace

PageRenderer::PageRenderer(engine::Reader& reader, std::size_t connections, WebPaths paths,
                           bool useIndex)
    : paths_(std::move(paths)), schema_(reader.schema()), settings_(reader.settings()) {
    const ViewerState& s = reader.state();
    base_.dataFolder = s.dataFolder;
    base_.menuPagePath = s.menuPagePath;
    base_.pageSize = s.pageSize;
    base_.currentPage = 1;
    base_.pageCount = 1;
    base_.dataDir = paths_.base();
    base_.indexPath = paths_.base();

    const db::Database& db = reader.database();

    // The start page as the desktop reader makes it from the menu page, with the server's
    // paths; its style, title and menu go into the web edition's page.
    std::string start = page::LoadFromFile(s.menuPagePath);
    start = text::replaceAll(start, page::kAppDirPlaceholder, paths_.base());
    start = text::replaceAll(start, page::kIndexPathPlaceholder, paths_.base());
    start = text::replaceAll(start, "\\", "/");
    start = withServedMenuPictures(std::move(start), paths_.base());
    StartPageParts parts = startPageParts(start);
    std::string menuUrl;
    if (!parts.menuScript.empty()) {
        menuScript_ = std::move(parts.menuScript);
        menuScriptPath_ = "/zarvel/menu-" + hashName(menuScript_) + ".js";
        menuUrl = paths_.url(menuScriptPath_);
    }
    std::string collection = settings_.title;
    if (collection.empty()) collection = parts.title;
    if (collection.empty()) collection = fs::path(s.dataFolder).parent_path().filename().string();
    shell_ = std::make_unique<PageShell>(
        paths_, PageShell::Parts{std::move(collection), std::move(parts.style), std::move(menuUrl),
                                 page::scopeEntries(db, schema_)});

    const db::SearchIndexFile& index = reader.searchIndexFile();
    std::optional<db::SearchIndexLayout> layout =
        useIndex ? index.current() : std::optional<db::SearchIndexLayout>();
    indexed_ = layout.has_value();
    engineFile_ = db.engineFile();
    sourceFile_ = db.sourceFile();
    cacheCopy_ = db.isCacheCopy();
    if (indexed_) indexFile_ = index.file();
    collectionKey_ =
        hashName(fileKey(db.engineFile()) + "|" +
                 (indexed_ ? fileKey(index.file()) : std::string("no index")) + "|" + start);

    db::Database::Options options = db::optionsFor(schema_, {}, {});
    options.cacheCopy = db.isCacheCopy();
    pool_ = std::make_unique<ConnectionPool>(connections, db.engineFile(), options, index.file(),
                                             layout);
}

bool PageRenderer::scans(const WebQuery& query) const {
    if (!query.phrase || (query.hasId && query.id != -1)) return false;
    if (query.hasShowId) return false;
    return !indexed_ || text::characterCount(text::trim(*query.phrase)) < 3;
}

PageCells PageRenderer::cells(const WebQuery& query) {
    ConnectionPool::Lease lease = pool_->acquire();
    const db::Database& db = *lease;
    ViewerState state = base_;
    state.searchLinkSuffix = searchLinkSuffix(query);
    content::ContentBuilder builder(db, schema_, settings_, state);
    CellDocument document(paths_.base() + query.parameters);
    const content::SearchBox box{query.phrase.value_or(""), query.exact};

    if (query.phrase && !query.hasId) {
        // The search form: the search command as the window runs it.
        search::runSearch(db, schema_, state, document, query.scope,
                          [&] { browser::insertHtml(state, builder, box, settings_, document); });
    } else {
        // A later page of results reads the scope again; the window keeps it from its search.
        if (query.phrase && query.id == -1) {
            state.scopeIds = search::getAllChilds(db, schema_, state, query.scope);
        }
        browser::insertHtml(state, builder, box, settings_, document);
    }
    return {document.pageContent(), document.google(),
            pageMeta(db, schema_, state, document.address(), query, shell_->collection())};
}

std::string PageRenderer::page(const WebQuery& query, const PageCells& cells,
                               std::string_view message) const {
    if (cells.meta.title.empty()) {
        return shell_->page(messageMeta(message, shell_->collection()), query, cells.pageContent,
                            cells.google, message);
    }
    return shell_->page(cells.meta, query, cells.pageContent, cells.google, message);
}

}  // namespace zarvel::server
