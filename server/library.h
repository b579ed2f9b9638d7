#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/engine/reader.h"
#include "server/http_message.h"
#include "server/http_server.h"
#include "server/site.h"
#include "server/web_paths.h"

namespace zarvel::server {

// Several collections on one server, each a Site of its own under "<base><name>/", and at the
// base a page that lists them with their titles and question counts.
class Library {
public:
    struct Collection {
        std::string name;  // its path below the base: letters, digits, "-", "_", "."
        engine::Reader::Options reader;
    };

    // `options.paths` is the base; each site gets its own below it.
    Library(const std::vector<Collection>& collections, const Site::Options& options);

    void handle(const HttpRequest& request, const HttpServer::Respond& respond);
    HttpResponse libraryPage() const;
    void finishSearches();

    std::size_t size() const { return sites_.size(); }
    Site& site(std::size_t i) { return *sites_[i].second; }

private:
    WebPaths base_;
    std::vector<std::pair<std::string, std::unique_ptr<Site>>> sites_;  // by their base
};

// Whether a name can stand in the addresses as it is.
bool isCollectionName(std::string_view name);

}  // namespace zarvel::server
