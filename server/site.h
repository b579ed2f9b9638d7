#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "app/db/search_index/index_build.h"
#include "app/engine/reader.h"
#include "server/asset_list.h"
#include "server/compression.h"
#include "server/http_message.h"
#include "server/http_server.h"
#include "server/live_collection.h"
#include "server/web_paths.h"
#include "server/web_query.h"
#include "server/work_pool.h"

namespace zarvel::server {

// What the web edition answers: the start page for "/" with its parameters, the fixed assets,
// 404 for anything else. Safe to call from many threads at once.
class Site {
public:
    struct Options {
        std::size_t connections = 4;  // one per thread that serves requests
        std::size_t scanSlots = 2;    // searches that read every question, at most at once
        std::size_t resultCacheBytes = 4 << 20;  // recent pages
        std::filesystem::path fontFolder = defaultFontFolder();
        std::size_t searchThreads = 2;  // that run searches, beside the threads of the connections
        std::size_t searchQueue = 256;  // searches that wait for one; more get a 503 at once
        std::chrono::milliseconds checkEvery{5000};  // how often the collection's stamp is read
        db::IndexProgress indexProgress;             // while the first index is built
        WebPaths paths;                              // where the pages' addresses begin
    };

    // Opens the collection (its copy and index built first when missing) and keeps it current.
    Site(const engine::Reader::Options& reader, const Options& options);

    // The answer, made on the calling thread.
    HttpResponse answer(const HttpRequest& request);

    // The same for the server: a search that must run goes to the search threads, and
    // `respond` is called from there; the rest is answered at once.
    void handle(const HttpRequest& request, const HttpServer::Respond& respond);

    // Lets the searches under way finish and refuses new ones: once the server has stopped,
    // before it goes (their answers go to its connections).
    void finishSearches();

    const AssetList& assets() const { return assets_; }
    LiveCollection& collection() { return collection_; }

    // Shown for a link whose parameter cannot be read.
    static constexpr std::string_view kBadLinkMessage = "اين پيوند قابل نمايش نيست";
    static constexpr std::string_view kPhraseTooLongMessage = search::kLongPhraseMessage;
    static constexpr std::string_view kBusyMessage =
        "جستجوهاي زيادي در حال انجام است؛ چند لحظه ديگر دوباره جستجو کنيد";
    static constexpr std::string_view kFailureMessage = "نمايش اين صفحه ممکن نشد";

    // Shown while the collection is read again after its copy was found damaged.
    static constexpr std::string_view kRebuildingMessage =
        "مجموعه در حال آماده شدن است؛ چند لحظه ديگر دوباره امتحان کنيد";

private:
    // The path of the target below the site's base, from its "/"; nothing when it is not below.
    std::optional<std::string_view> localPath(std::string_view target) const;
    HttpResponse pageResponse(const HttpRequest& request, Coding coding);
    HttpResponse apiResponse(const HttpRequest& request, std::string_view path);
    // The page of `edition` for the query; a file found damaged meanwhile is recovered from.
    HttpResponse renderPage(const std::shared_ptr<Edition>& edition, const WebQuery& query,
                            const std::string& target, Coding coding);
    void encode(HttpResponse& response, Coding coding) const;
    HttpResponse messagePage(const Edition& edition, int status, const WebQuery& query,
                             std::string_view message) const;
    // A 503 page that loads itself again after `seconds`.
    HttpResponse busyPage(const Edition& edition, const WebQuery& query, std::string_view message,
                          int seconds) const;
    void secure(HttpResponse& response, bool html) const;

    LiveCollection collection_;
    AssetList assets_;
    WebPaths paths_;
    std::string policy_;
    std::size_t scanSlots_;
    std::atomic<std::size_t> scansRunning_{0};
    std::unique_ptr<WorkPool> searches_;  // last: it ends before what its jobs use
};

// The folder the pages' scripts, font map and pictures come from.
std::filesystem::path pageFilesFolder(const ViewerPaths& state);

// The entity tag of a representation in a coding: `"abc"` sent as gzip is `"abc-gz"`, so
// that a cache never takes one coding's bytes for another's.
std::string codedTag(std::string_view tag, Coding coding);

// Whether an If-None-Match header names this entity tag (or is "*").
bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view tag);

}  // namespace zarvel::server
