#include "server/page_renderer.h"

#include <filesystem>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "app/engine/reader.h"
#include "browser/fill_cycle.h"
#include "content/answer_rewriting.h"
#include "content/content_builder.h"
#include "content/search_results_query.h"
#include "page/page_files.h"
#include "page/page_template.h"
#include "search/search_command.h"
#include "search/subtree.h"
#include "server/cell_document.h"
#include "server/chrome.h"
#include "server/collection_tag.h"
#include "server/menu_pictures.h"
#include "server/start_page_parts.h"
#include "server/web_query.h"

namespace zarvel::server {

namespace fs = std::filesystem;

namespace {}  // namespace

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
    tag_ = collectionTag(db.sourceFile(), fs::path(s.dataFolder) / "settings.ini", start);

    db::Database::Options options = db::optionsFor(schema_, {}, {});
    options.cacheCopy = db.isCacheCopy();
    pool_ = std::make_unique<ConnectionPool>(connections, db.engineFile(), options, index.file(),
                                             layout);
}

bool PageRenderer::isSearch(const WebQuery& query) {
    return query.phrase && (!query.hasId || query.id == -1) && !query.hasShowId;
}

PageCells PageRenderer::cells(const WebQuery& query, const std::function<bool()>& beforeScan) {
    ConnectionPool::Lease lease = pool_->acquire();
    const db::Database& db = *lease;
    if (beforeScan && isSearch(query)) {
        // The scope's subtree is a list the index reads as it reads one number.
        const std::string scope = query.scope == -1 ? "-1" : std::to_string(query.scope);
        const std::string phrase = content::getSearchPhrase(*query.phrase, query.exact);
        if (content::searchWay(db, scope, phrase) == content::SearchWay::Scan && !beforeScan()) {
            throw ScanRefused("Too many searches read every question now");
        }
    }
    ViewerState state = base_;
    state.searchLinkSuffix = searchLinkSuffix(query);
    content::ContentBuilder builder(db, schema_, settings_, state, state.fill());
    // The request's parameters, read once; the page's address holds them as the window's does.
    content::PageParameters parameters = query.page;
    parameters.address = paths_.base() + query.parameters;
    CellDocument document(parameters.address);
    const content::SearchBox box{query.phrase.value_or(""), query.exact};

    if (query.phrase && !query.hasId) {
        // The search form: the search command as the window runs it.
        search::runSearch(db, schema_, state.fill(), state.search(), document, query.scope, [&] {
            browser::insertHtml(parameters, state.search(), state.fill(), state.history(), builder,
                                box, settings_, document);
        });
    } else {
        // A later page of results reads the scope again; the window keeps it from its search.
        if (query.phrase && query.id == -1) {
            state.scopeIds = search::getAllChilds(db, schema_, state.search(), query.scope);
        }
        browser::insertHtml(parameters, state.search(), state.fill(), state.history(), builder, box,
                            settings_, document);
    }
    return {document.pageContent(), document.google(),
            pageMeta(db, schema_, state.fill(), parameters, query, shell_->collection())};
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
