#pragma once

#include <string>
#include <string_view>

namespace zarvel::content {

// Text from the search box, an address or the settings, made safe to show inside a page: "&",
// "<", ">" and '"' become character references.
std::string escapeHtml(std::string_view text);

}  // namespace zarvel::content
