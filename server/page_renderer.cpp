#include "server/page_renderer.h"

#include <algorithm>
#include <filesystem>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "app/db/query.h"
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
#include "server/content_policy.h"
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
        // Its items' titles are the collection's text, which the menu puts into the page.
        menuScript_ = withInertMetaTags(parts.menuScript);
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
    options.folding = db.folding();
    pool_ = std::make_unique<ConnectionPool>(connections, db.engineFile(), options, index.file(),
                                             layout);
}

bool PageRenderer::isSearch(const WebQuery& query) {
    return query.phrase && (!query.hasId || query.id == -1) && !query.hasShowId;
}

namespace {

// Asks before a search that would read every question.
void checkScan(const db::Database& db, const WebQuery& query,
               const std::function<bool()>& beforeScan) {
    if (!beforeScan) return;
    // The scope's subtree is a list the index reads as it reads one number.
    const std::string scope = query.scope == -1 ? "-1" : std::to_string(query.scope);
    const std::string phrase = content::getSearchPhrase(*query.phrase, query.exact);
    if (content::searchWay(db, scope, phrase) == content::SearchWay::Scan && !beforeScan()) {
        throw ScanRefused("Too many searches read every question now");
    }
}

}  // namespace

PageRenderer::Results PageRenderer::results(const WebQuery& query, std::int32_t page,
                                            const std::function<bool()>& beforeScan) {
    ConnectionPool::Lease lease = pool_->acquire();
    const db::Database& db = *lease;
    checkScan(db, query, beforeScan);
    ViewerState state = base_;
    const std::string scopeIds = search::getAllChilds(db, schema_, state, query.scope);
    db::Query q(db);
    content::setSearchResultsQuery(q, schema_, scopeIds,
                                   content::getSearchPhrase(*query.phrase, query.exact));
    q.open();
    Results r;
    r.total = q.recordCount();
    r.pages = base_.pageSize > 0 ? (r.total + base_.pageSize - 1) / base_.pageSize : 0;
    r.page = std::max(page, 1);
    const std::int64_t offset = (std::int64_t{r.page} - 1) * base_.pageSize;
    if (offset >= r.total) return r;
    q.moveBy(static_cast<std::int32_t>(offset));
    for (std::int32_t k = 0; k < base_.pageSize && !q.eof(); ++k, q.next()) {
        r.rows.push_back({q.fieldAsText(schema_.questionIdCol),
                          q.fieldAsText(schema_.questionSubjectCol),
                          q.fieldAsText(schema_.questionTitleCol)});
    }
    return r;
}

std::optional<PageRenderer::Question> PageRenderer::question(std::int32_t id) {
    ConnectionPool::Lease lease = pool_->acquire();
    db::Query q(*lease);
    q.setSql("Select * from " + schema_.questionsTable + " Where " + schema_.questionIdCol + "=" +
             std::to_string(id));
    q.open();
    if (q.eof()) return std::nullopt;
    return Question{q.fieldAsText(schema_.questionIdCol), q.fieldAsText(schema_.questionSubjectCol),
                    q.fieldAsText(schema_.questionTitleCol), q.fieldAsText(schema_.questionTextCol),
                    content::rewriteAnswer(q.fieldAsText(schema_.questionAnswerCol), settings_)};
}

PageCells PageRenderer::cells(const WebQuery& query, const std::function<bool()>& beforeScan) {
    ConnectionPool::Lease lease = pool_->acquire();
    const db::Database& db = *lease;
    if (isSearch(query)) checkScan(db, query, beforeScan);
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
        const search::SearchFlag searching =
            search::startSearch(db, schema_, state.fill(), state.search(), document, query.scope);
        browser::insertHtml(parameters, state.search(), state.fill(), state.history(), builder, box,
                            settings_, document);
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
    const std::string content = withInertMetaTags(cells.pageContent);
    const std::string google = withInertMetaTags(cells.google);
    if (cells.meta.title.empty()) {
        return shell_->page(messageMeta(message, shell_->collection()), query, content, google,
                            message);
    }
    return shell_->page(cells.meta, query, content, google, message);
}

}  // namespace zarvel::server
