#include "server/site.h"

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"
#include "app/db/sqlite_handle.h"
#include "content/page_address.h"
#include "search/search_command.h"
#include "server/compression.h"
#include "server/content_policy.h"
#include "server/open_search.h"
#include "server/web_api.h"
#include "server/web_query.h"

namespace zarvel::server {

namespace {

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
// Pages change only with the collection, which a new server start reads; a day for the
// assets, a few minutes for the pages, then a revalidation that costs one header.
constexpr std::string_view kPageCaching = "public, max-age=300";
constexpr std::string_view kAssetCaching = "public, max-age=86400";
constexpr std::string_view kImmutableCaching = "public, max-age=31536000, immutable";
constexpr std::string_view kMessageCaching = "no-store";

std::string_view pathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

// Counts a scan while it runs; refused when the slots are taken.
class ScanSlot {
public:
    ScanSlot(std::atomic<std::size_t>& running, std::size_t slots) : running_(running) {
        taken_ = running_.fetch_add(1) < slots;
    }
    ~ScanSlot() { running_.fetch_sub(1); }
    ScanSlot(const ScanSlot&) = delete;
    ScanSlot& operator=(const ScanSlot&) = delete;
    bool taken() const { return taken_; }

private:
    std::atomic<std::size_t>& running_;
    bool taken_ = false;
};

}  // namespace

std::filesystem::path pageFilesFolder(const ViewerPaths& state) {
    // The pages' own form of it, percent-encoded; its files may come from the shared ones.
    std::string folder = percentDecode(state.dataDir, false).value_or(state.dataFolder);
    return folder;
}

std::string codedTag(std::string_view tag, Coding coding) {
    std::string out(tag);
    if (coding == Coding::Identity || out.size() < 2 || out.back() != '"') return out;
    out.insert(out.size() - 1, coding == Coding::Gzip ? "-gz" : "-br");
    return out;
}

bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view tag) {
    for (std::size_t pos = 0; pos <= ifNoneMatch.size();) {
        std::size_t end = ifNoneMatch.find(',', pos);
        if (end == std::string_view::npos) end = ifNoneMatch.size();
        std::string_view one = text::trim(ifNoneMatch.substr(pos, end - pos));
        pos = end + 1;
        if (one == "*") return true;
        if (one.starts_with("W/")) one.remove_prefix(2);
        if (one == tag) return true;
    }
    return false;
}

Site::Site(const engine::Reader::Options& reader, const Options& options)
    : collection_(
          {reader,
           {options.connections + options.searchThreads, options.resultCacheBytes, options.paths},
           options.indexProgress,
           options.checkEvery}),
      assets_(pageFilesFolder(collection_.current()->reader()->state().paths()),
              options.fontFolder),
      paths_(options.paths),
      policy_(contentSecurityPolicy()),
      scanSlots_(options.scanSlots),
      searches_(std::make_unique<WorkPool>(options.searchThreads, options.searchQueue)) {}

void Site::secure(HttpResponse& response, bool html) const {
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
    if (html) {
        response.headers.emplace_back("Content-Security-Policy", policy_);
        response.headers.emplace_back("X-Frame-Options", "DENY");
    }
}

HttpResponse Site::messagePage(const Edition& edition, int status, const WebQuery& query,
                               std::string_view message) const {
    HttpResponse r;
    r.status = status;
    r.contentType = kHtmlType;
    r.body = edition.renderer().page(query, {}, message);
    r.headers.emplace_back("Cache-Control", kMessageCaching);
    secure(r, true);
    return r;
}

HttpResponse Site::busyPage(const Edition& edition, const WebQuery& query, std::string_view message,
                            int seconds) const {
    HttpResponse r;
    r.status = 503;
    r.contentType = kHtmlType;
    PageCells cells;
    cells.meta = messageMeta(message, edition.renderer().collectionTitle());
    // The browser asks again by itself.
    cells.meta.refreshAfter = seconds;
    r.body = edition.renderer().page(query, cells, message);
    r.headers.emplace_back("Cache-Control", kMessageCaching);
    r.headers.emplace_back("Retry-After", std::to_string(seconds));
    secure(r, true);
    return r;
}

HttpResponse Site::pageResponse(const HttpRequest& request, Coding coding) {
    const std::shared_ptr<Edition> edition = collection_.current();
    WebQuery query;
    try {
        query = parseWebQuery(request.target);
    } catch (const PhraseTooLong&) {
        return messagePage(*edition, 400, {}, kPhraseTooLongMessage);
    } catch (const BadLink&) {
        return messagePage(*edition, 400, {}, kBadLinkMessage);
    }
    if (query.phrase && !query.hasId && !search::isSearchablePhrase(*query.phrase)) {
        return messagePage(*edition, 200, query, search::kShortPhraseMessage);
    }
    const std::string tag = codedTag(edition->tag(), coding);
    if (!request.ifNoneMatch.empty() && matchesEntityTag(request.ifNoneMatch, tag)) {
        HttpResponse r;
        r.status = 304;
        r.headers.emplace_back("ETag", tag);
        r.headers.emplace_back("Cache-Control", kPageCaching);
        secure(r, true);
        return r;
    }
    return renderPage(edition, query, request.target, coding);
}

HttpResponse Site::renderPage(const std::shared_ptr<Edition>& first, const WebQuery& query,
                              const std::string& target, Coding coding) {
    // Every page is kept: its queries cost a hundred times what a copy costs.
    const std::string key = cacheKey(query);
    std::shared_ptr<Edition> edition = first;
    for (bool retried = false;; retried = true) {
        std::shared_ptr<const MadePage> made = edition->results().find(key);
        std::optional<ScanSlot> slot;
        // Only what really reads every question waits its turn; a search that lost its index
        // on the way scans at once.
        const auto takeSlot = [&] {
            slot.emplace(scansRunning_, scanSlots_);
            return slot->taken();
        };
        try {
            if (!made) {
                const PageCells cells = edition->renderer().cells(
                    query, retried ? std::function<bool()>() : std::function<bool()>(takeSlot));
                std::string html = edition->renderer().page(query, cells);
                html.shrink_to_fit();  // kept for long: without the room it was built in
                made =
                    std::make_shared<const MadePage>(MadePage{std::move(html), cells.meta.exists});
                edition->results().put(key, made);
            }
            HttpResponse r;
            r.contentType = kHtmlType;
            r.body = made->html;
            if (made->exists) {
                r.headers.emplace_back("ETag", codedTag(edition->tag(), coding));
                r.headers.emplace_back("Cache-Control", kPageCaching);
            } else {
                // The same page, for what the collection does not hold (yet).
                r.status = 404;
                r.headers.emplace_back("Cache-Control", kMessageCaching);
            }
            secure(r, true);
            return r;
        } catch (const ScanRefused&) {
            return busyPage(*edition, query, kBusyMessage, 2);
        } catch (const content::BadAddress&) {
            return messagePage(*edition, 400, query, kBadLinkMessage);
        } catch (const db::DamagedDatabase& e) {
            const LiveCollection::Recovery recovery = collection_.afterDamage(edition, e.what());
            if (recovery.edition && !retried) {
                edition = recovery.edition;
                continue;
            }
            if (recovery.rebuilding) return busyPage(*edition, query, kRebuildingMessage, 5);
            messages::error(target + ": " + e.what());
            return messagePage(*edition, 500, query, kFailureMessage);
        } catch (const std::exception& e) {
            messages::error(target + ": " + e.what());
            return messagePage(*edition, 500, query, kFailureMessage);
        }
    }
}

std::optional<std::string_view> Site::localPath(std::string_view target) const {
    const std::string_view path = pathOf(target);
    const std::string& base = paths_.base();
    if (!path.starts_with(base)) return std::nullopt;
    return path.substr(base.size() - 1);
}

void Site::handle(const HttpRequest& request, const HttpServer::Respond& respond) {
    const std::optional<std::string_view> path = localPath(request.target);
    if (path == PageRenderer::kStartPath || path == kApiSearchPath) {
        std::optional<WebQuery> query;
        try {
            query = parseWebQuery(request.target);
        } catch (const Failure&) {
            // Answered at once, with its message.
        }
        const std::shared_ptr<Edition> edition = collection_.current();
        const bool api = path == kApiSearchPath;
        if (query && (api ? query->phrase.has_value() : PageRenderer::isSearch(*query)) &&
            !edition->results().contains(cacheKey(*query))) {
            const bool queued =
                searches_->submit([this, request, respond] { respond(answer(request)); });
            if (!queued) {
                respond(api ? apiError(503, kBusyMessage)
                            : busyPage(*edition, *query, kBusyMessage, 2));
            }
            return;
        }
    }
    respond(answer(request));
}

HttpResponse Site::apiResponse(const HttpRequest& request, std::string_view path) {
    const std::shared_ptr<Edition> edition = collection_.current();
    if (path.starts_with(kApiQuestionPath)) {
        return apiQuestion(edition->renderer(), path.substr(kApiQuestionPath.size()));
    }
    WebQuery query;
    std::int32_t page = 1;
    try {
        query = parseWebQuery(request.target);
        page = apiPage(request.target);
    } catch (const PhraseTooLong&) {
        return apiError(400, kPhraseTooLongMessage);
    } catch (const BadLink&) {
        return apiError(400, kBadLinkMessage);
    }
    if (!query.phrase || !search::isSearchablePhrase(*query.phrase)) {
        return apiError(400, search::kShortPhraseMessage);
    }
    // Answered at once: the titles are searched in memory within a budget.
    if (path == kApiSuggestPath) {
        try {
            return apiSuggest(edition->renderer(), *query.phrase);
        } catch (const std::exception& e) {
            messages::error(request.target + ": " + e.what());
            return apiError(500, kFailureMessage);
        }
    }
    const std::string key = "api\n" + std::to_string(page) + "\n" + cacheKey(query);
    if (std::shared_ptr<const MadePage> made = edition->results().find(key)) {
        return {made->exists ? 200 : 404,
                "application/json; charset=utf-8",
                made->html,
                {{"Cache-Control", made->exists ? "public, max-age=300" : "no-store"},
                 {"X-Content-Type-Options", "nosniff"}}};
    }
    std::optional<ScanSlot> slot;
    try {
        HttpResponse r = apiSearch(edition->renderer(), query, page, [&] {
            slot.emplace(scansRunning_, scanSlots_);
            return slot->taken();
        });
        edition->results().put(key,
                               std::make_shared<const MadePage>(MadePage{r.body, r.status == 200}));
        return r;
    } catch (const ScanRefused&) {
        HttpResponse r = apiError(503, kBusyMessage);
        r.headers.emplace_back("Retry-After", "2");
        return r;
    } catch (const std::exception& e) {
        messages::error(request.target + ": " + e.what());
        return apiError(500, kFailureMessage);
    }
}

void Site::finishSearches() {
    searches_.reset();
}

HttpResponse Site::answer(const HttpRequest& request) {
    const Coding coding = chooseCoding(request.acceptEncoding);
    HttpResponse r;
    const std::optional<std::string_view> local = localPath(request.target);
    if (!local && pathOf(request.target) == "/") {
        // The site's root stands below the base.
        r.status = 302;
        r.headers.emplace_back("Location", paths_.base());
        r.headers.emplace_back("Cache-Control", kMessageCaching);
        secure(r, false);
        return r;
    }
    if (!local) {
        r.status = 404;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "Not found\n";
        secure(r, false);
        return r;
    }
    const std::string_view path = *local;
    const std::shared_ptr<Edition> edition = collection_.current();
    if (path == PageRenderer::kStartPath) {
        r = pageResponse(request, coding);
        encode(r, coding);
        return r;
    }
    if (path == kApiSearchPath || path == kApiSuggestPath || path.starts_with(kApiQuestionPath)) {
        r = apiResponse(request, path);
        encode(r, coding);
        return r;
    }
    if (path == "/healthz") {
        // The server listens once the collection and its index are open; later, only a
        // damaged collection with nothing else to answer from makes it unready.
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplace_back("Cache-Control", kMessageCaching);
        if (collection_.answers()) {
            r.body = "ok\n";
        } else {
            r.status = 503;
            r.body = "unavailable\n";
            r.headers.emplace_back("Retry-After", "5");
        }
        secure(r, false);
        return r;
    }
    if (path == "/opensearch.xml") {
        r.contentType = "application/opensearchdescription+xml; charset=utf-8";
        r.body = openSearchDescription(edition->renderer().collectionTitle(),
                                       siteOrigin(request.host, request.forwardedProto),
                                       edition->renderer().paths());
        r.headers.emplace_back("Cache-Control", kAssetCaching);
        r.headers.emplace_back("Vary", "Host, X-Forwarded-Proto");
        encode(r, coding);
        secure(r, false);
        return r;
    }
    // The menu's script is the edition's; a page of the one before may still ask for its own.
    const Asset* asset = assets_.find(path);
    std::shared_ptr<const Asset> script;
    if (asset == nullptr && !path.empty()) {
        script = collection_.menuScript(path);
        asset = script.get();
    }
    if (asset != nullptr) {
        // The file compressed once, in the coding asked for when it has that one.
        const std::string* bytes = &asset->bytes;
        Coding sent = Coding::Identity;
        if (coding == Coding::Brotli && !asset->brotli.empty()) {
            bytes = &asset->brotli;
            sent = coding;
        } else if (coding != Coding::Identity && !asset->gzip.empty()) {
            bytes = &asset->gzip;
            sent = Coding::Gzip;
        }
        const std::string tag = codedTag(asset->etag, sent);
        r.headers.emplace_back("ETag", tag);
        r.headers.emplace_back("Cache-Control",
                               asset->immutable ? kImmutableCaching : kAssetCaching);
        if (!asset->gzip.empty() || !asset->brotli.empty()) {
            r.headers.emplace_back("Vary", "Accept-Encoding");
        }
        if (!request.ifNoneMatch.empty() && matchesEntityTag(request.ifNoneMatch, tag)) {
            r.status = 304;
        } else {
            r.contentType = asset->contentType;
            r.body = *bytes;
            if (sent != Coding::Identity) {
                r.headers.emplace_back("Content-Encoding", std::string(codingName(sent)));
            }
        }
        secure(r, false);
        return r;
    }
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "Not found\n";
    secure(r, false);
    return r;
}

// A page or description made for this request, compressed as the client asked; a 304 says
// only that the answer depends on the coding.
void Site::encode(HttpResponse& r, Coding coding) const {
    r.headers.emplace_back("Vary", "Accept-Encoding");
    if (coding == Coding::Identity || r.body.empty()) return;
    r.body = compress(r.body, coding, false);
    r.headers.emplace_back("Content-Encoding", std::string(codingName(coding)));
}

}  // namespace zarvel::server
