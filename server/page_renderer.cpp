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
#include "server/web_query.h"

namespace zarvel::server {

namespace fs = std::filesystem;

namespace {

// The position just after the opening tag of the element with this id, or npos.
std::size_t afterOpeningTag(const std::string& lowered, std::string_view id, std::size_t from) {
    const std::size_t at = lowered.find(" id=\"" + std::string(id) + "\"", from);
    if (at == std::string::npos) return at;
    const std::size_t close = lowered.find('>', at);
    return close == std::string::npos ? close : close + 1;
}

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
    scopes_ = page::scopeEntries(db, schema_);

    // The start page as the desktop reader makes it from the menu page, with the server's
    // paths, declared UTF-8, and the chrome's style sheet.
    std::string start = page::LoadFromFile(s.menuPagePath);
    start = text::replaceAll(start, page::kAppDirPlaceholder, paths_.base());
    start = text::replaceAll(start, page::kIndexPathPlaceholder, paths_.base());
    start = text::replaceAll(start, "\\", "/");
    start = withServedMenuPictures(std::move(start), paths_.base());
    start = text::replaceAll(start, "charset=windows-1256", "charset=utf-8");
    const std::string lowered = text::lowerAscii(start);
    const std::size_t headEnd = lowered.find("</head>");
    const std::size_t body = lowered.find("<body");
    const std::size_t bodyEnd = body == std::string::npos ? body : lowered.find('>', body);
    const std::size_t content = afterOpeningTag(lowered, "page_content", 0);
    const std::size_t google =
        content == std::string::npos ? content : afterOpeningTag(lowered, "google", content);
    if (headEnd == std::string::npos || bodyEnd == std::string::npos || headEnd > body ||
        content == std::string::npos || google == std::string::npos || content < bodyEnd) {
        throw Failure("The menu page " + s.menuPagePath +
                      " has no head, body, page_content and google cells in this order");
    }
    head_ = start.substr(0, headEnd) + chromeStyleLink(paths_) + "\r\n" +
            start.substr(headEnd, bodyEnd + 1 - headEnd);
    beforeContent_ = start.substr(bodyEnd + 1, content - bodyEnd - 1);
    beforeGoogle_ = start.substr(content, google - content);
    tail_ = start.substr(google);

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
    return {document.pageContent(), document.google()};
}

std::string PageRenderer::page(const WebQuery& query, const PageCells& cells,
                               std::string_view message) const {
    std::string html;
    html.reserve(head_.size() + beforeContent_.size() + beforeGoogle_.size() + tail_.size() +
                 cells.pageContent.size() + cells.google.size() + 4096);
    html += head_;
    html += chromeHtml(paths_, scopes_, query, message);
    html += beforeContent_;
    html += cells.pageContent;
    html += beforeGoogle_;
    html += cells.google;
    html += tail_;
    return html;
}

std::vector<std::string_view> PageRenderer::fixedParts() const {
    return {head_, beforeContent_, beforeGoogle_, tail_};
}

}  // namespace zarvel::server
