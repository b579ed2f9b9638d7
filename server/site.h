#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

#include "server/asset_list.h"
#include "server/http_message.h"
#include "server/page_renderer.h"
#include "server/result_cache.h"
#include "server/web_paths.h"
#include "server/web_query.h"

namespace zarvel::engine {
class Reader;
}

namespace zarvel::server {

// What the web edition answers: the start page for "/" with its parameters, the fixed assets,
// 404 for anything else. Safe to call from many threads at once.
class Site {
public:
    struct Options {
        std::size_t connections = 4;  // one per thread that serves requests
        std::size_t scanSlots = 2;    // searches that read every question, at most at once
        std::size_t resultCacheBytes = 32 << 20;  // recent search pages
        std::filesystem::path fontFolder = defaultFontFolder();
        WebPaths paths;  // where the pages' addresses begin
    };

    Site(engine::Reader& reader, const Options& options);

    HttpResponse handle(const HttpRequest& request);

    PageRenderer& renderer() { return renderer_; }
    const AssetList& assets() const { return assets_; }
    const std::string& pageTag() const { return pageTag_; }

    // Shown for a link whose parameter cannot be read.
    static constexpr std::string_view kBadLinkMessage = "اين پيوند قابل نمايش نيست";
    static constexpr std::string_view kPhraseTooLongMessage =
        "عبارت جستجو بيش از 200 حرف است؛ عبارت کوتاه‌تري "
        "وارد "
        "کنيد";
    static constexpr std::string_view kBusyMessage =
        "جستجوهاي زيادي در حال انجام است؛ چند لحظه ديگر دوباره جستجو کنيد";
    static constexpr std::string_view kFailureMessage = "نمايش اين صفحه ممکن نشد";

private:
    HttpResponse pageResponse(const HttpRequest& request);
    HttpResponse messagePage(int status, const WebQuery& query, std::string_view message);
    void secure(HttpResponse& response, bool html) const;

    PageRenderer renderer_;
    AssetList assets_;
    std::string pageTag_;
    std::string policy_;
    ResultCache results_;
    std::size_t scanSlots_;
    std::atomic<std::size_t> scansRunning_{0};
};

// The folder the pages' scripts, font map and pictures come from.
std::filesystem::path pageFilesFolder(const ViewerState& state);

// Whether an If-None-Match header names this entity tag (or is "*").
bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view tag);

}  // namespace zarvel::server
