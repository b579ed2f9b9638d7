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
    respond(
        {404, "text/plain; charset=utf-8", "Not found\n", {{"X-Content-Type-Options", "nosniff"}}});
}

HttpResponse Library::libraryPage() const {
    using content::escapeHtml;
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>مجموعه‌ها</title>\n</head>\n<body>\n<h1>مجموعه‌ها</h1>\n<ul>\n";
    for (const auto& [base, site] : sites_) {
        const std::shared_ptr<Edition> e = site->collection().current();
        h += "<li><a href=\"" + escapeHtml(base) + "\">" +
             escapeHtml(e->renderer().collectionTitle()) + "</a> (" +
             std::to_string(e->questionCount()) + " سوال)</li>\n";
    }
    h += "</ul>\n</body>\n</html>\n";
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
