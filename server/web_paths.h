#pragma once

#include <string>
#include <string_view>

namespace zarvel::server {

// Where the site's addresses begin: "/" or a prefix under which a proxy serves it ("/qa/").
// Every link, picture, script and form a served page names is made here, so that one prefix
// moves them all.
class WebPaths {
public:
    WebPaths() : base_("/") {}
    // `base` gets a leading and a trailing "/" when it lacks them.
    explicit WebPaths(std::string_view base);

    const std::string& base() const { return base_; }

    // The address of a path of the site, given without its leading "/": "zarvel/web.css" is
    // "/zarvel/web.css" under "/", "/qa/zarvel/web.css" under "/qa/".
    std::string url(std::string_view path) const;

private:
    std::string base_;
};

}  // namespace zarvel::server
