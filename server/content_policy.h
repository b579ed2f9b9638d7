#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvel::server {

// The Content-Security-Policy of the pages: scripts only from the server and the page's own
// inline scripts (by their hashes), styles from the server and the page, pictures and fonts
// only from the server, forms only to it, never framed. 'unsafe-eval' stays because the
// page template disables the context menu with `new Function`.
std::string contentSecurityPolicy(const std::vector<std::string_view>& pages);

// The texts of the inline scripts of a page, as the browser's parser keeps them.
std::vector<std::string> inlineScripts(std::string_view html);

}  // namespace zarvel::server
