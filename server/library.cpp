#include "server/library.h"

#include "content/html_text.h"
#include "server/content_policy.h"

namespace zarvel::server {

bool isCollectionName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name == "api" || name == "zarvel") {
        return false;
    }
    return name.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
               "-_.") == std::string_view::npos;
}

Library::Library(const std::vector<Collection>& collections, const Site::Options& options)
    : base_(options.paths) {
    for (const Collection& c : collections) {
        Site::Options own = options;
        // The server's budget of recent pages is the collections' together.
        own.resultCacheBytes = options.resultCacheBytes / collections.size();
        own.paths = WebPaths(base_.url(c.name + "/"));
        sites_.emplace_back(own.paths.base(), std::make_unique<Site>(c.reader, own));
    }
}

void Library::handle(const HttpRequest& request, const HttpServer::Respond& respond) {
    const std::string_view path =
        std::string_view(request.target).substr(0, request.target.find('?'));
    for (const auto& [base, site] : sites_) {
        if (path.starts_with(base)) return site->handle(request, respond);
    }
    if (path == base_.base() || (path == "/" && base_.base() != "/")) {
        return respond(libraryPage());
    }
    // Crawlers and browsers ask for these at the top, not in a collection: the first one's
    // serve. The server is ready when every collection is.
    if (path == base_.url("robots.txt") || path == base_.url("favicon.ico")) {
        HttpRequest own = request;
        own.target = sites_.front().first + std::string(path.substr(base_.base().size()));
        return respond(sites_.front().second->answer(own));
    }
    if (path == base_.url("healthz")) {
        HttpRequest own = request;
        HttpResponse health;
        for (const auto& [base, site] : sites_) {
            own.target = base + "healthz";
            health = site->answer(own);
            if (health.status != 200) break;
        }
        return respond(std::move(health));
    }
    respond(
        {404, "text/plain; charset=utf-8", "Not found\n", {{"X-Content-Type-Options", "nosniff"}}});
}

HttpResponse Library::libraryPage() const {
    using content::escapeHtml;
    std::string titles;
    std::string items;
    for (const auto& [base, site] : sites_) {
        const std::shared_ptr<Edition> e = site->collection().current();
        const std::string title = escapeHtml(e->renderer().collectionTitle());
        titles += (titles.empty() ? "" : "، ") + title;
        items += "<li><a href=\"" + escapeHtml(base) + "\">" + title + "</a> (" +
                 std::to_string(e->questionCount()) + " سوال)</li>\n";
    }
    // Read on a phone as on a desktop: text of 16 px, each collection a row a finger can tap.
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>مجموعه‌ها</title>\n"
        "<meta name=\"description\" content=\"مجموعه‌هاي پرسش و پاسخ: " +
        titles + "\">\n<link rel=\"icon\" href=\"" + escapeHtml(base_.url("favicon.ico")) +
        "\">\n"
        "<style>\n"
        "body { margin: 0 auto; max-width: 40em; padding: 8px 16px; font: 16px/1.6 Tahoma, "
        "Verdana, Arial, sans-serif; color: #1b3d52; background: #ffffff; }\n"
        "h1 { font-size: 22px; color: #296488; }\n"
        "ul { list-style: none; margin: 0; padding: 0; }\n"
        "li { display: flex; flex-wrap: wrap; align-items: center; gap: 0 8px; min-height: 48px; "
        "border-bottom: 1px solid #dbe7ef; color: #595959; }\n"
        "a { display: flex; align-items: center; min-height: 48px; color: #05506b; "
        "font-weight: bold; }\n"
        "</style>\n</head>\n<body>\n<main>\n<h1>مجموعه‌ها</h1>\n<ul>\n" +
        items + "</ul>\n</main>\n</body>\n</html>\n";
    return {200,
            "text/html; charset=utf-8",
            std::move(h),
            {{"Cache-Control", "public, max-age=60"},
             {"X-Content-Type-Options", "nosniff"},
             {"Referrer-Policy", "same-origin"},
             {"Content-Security-Policy", contentSecurityPolicy()},
             {"X-Frame-Options", "DENY"}}};
}

void Library::finishSearches() {
    for (auto& [base, site] : sites_) site->finishSearches();
}

}  // namespace zarvel::server
