#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zarvel::server {

// A request as the site sees it once the HTTP library has read it.
struct HttpRequest {
    std::string method;  // "GET" or "HEAD"; the server refuses the others itself
    std::string target;  // as sent: path and query, still percent-encoded
    std::string ifNoneMatch;
    std::string host;            // the Host header, as sent
    std::string acceptEncoding;  // the Accept-Encoding header, as sent
    std::string forwardedProto;  // X-Forwarded-Proto, from a proxy in front
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond type and length
};

}  // namespace zarvel::server
