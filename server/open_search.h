#pragma once

#include <string>
#include <string_view>

#include "server/web_paths.h"

namespace zarvel::server {

// "http://HOST" or "https://HOST" as a client reached the server (its Host header, and the
// scheme a proxy in front names); empty when the Host is missing or is no host name, address
// and port.
std::string siteOrigin(std::string_view host, std::string_view forwardedProto);

// The OpenSearch description that lets a browser search the collection from its address bar:
// the collection's name, the icon and the search form's address. Browsers take only absolute
// addresses, so they start with `origin`.
std::string openSearchDescription(std::string_view collection, std::string_view origin,
                                  const WebPaths& paths);

}  // namespace zarvel::server
