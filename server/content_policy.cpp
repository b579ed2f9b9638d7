#include "server/content_policy.h"

#include "app/core/text_rules.h"

namespace zarvel::server {

std::string contentSecurityPolicy() {
    return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self'; font-src 'self'; connect-src 'self'; form-action 'self'; "
           "base-uri 'none'; frame-ancestors 'none'";
}

std::string withInertMetaTags(std::string_view html) {
    constexpr std::string_view kMeta = "<meta";
    // What ends a tag's name: a blank, "/" or ">".
    constexpr std::string_view kNameEnd = " \t\n\f\r/>";
    std::string out;
    out.reserve(html.size());
    std::size_t from = 0;
    for (std::size_t at = html.find('<'); at != std::string_view::npos;
         at = html.find('<', at + 1)) {
        if (!text::equalsIgnoringAsciiCase(html.substr(at, kMeta.size()), kMeta)) continue;
        const std::size_t after = at + kMeta.size();
        if (after < html.size() && kNameEnd.find(html[after]) == std::string_view::npos) continue;
        out.append(html, from, at - from);
        out += "<wbr";
        from = after;
    }
    out.append(html, from);
    return out;
}

}  // namespace zarvel::server
