#include "server/start_page_parts.h"

#include <vector>

#include "app/core/text_rules.h"
#include "content/plain_text.h"

namespace zarvel::server {

namespace {

// The elements with this tag name, whole, one after the other.
std::string elements(std::string_view html, const std::string& lowered, std::string_view tag) {
    std::string out;
    const std::string open = "<" + std::string(tag);
    const std::string close = "</" + std::string(tag) + ">";
    for (std::size_t at = lowered.find(open); at != std::string::npos;
         at = lowered.find(open, at)) {
        const std::size_t end = lowered.find(close, at);
        if (end == std::string::npos) break;
        out.append(html.substr(at, end + close.size() - at)).append("\n");
        at = end + close.size();
    }
    return out;
}

// The texts of the inline scripts of a page, line ends as the browser reads them.
std::vector<std::string> inlineScripts(std::string_view html) {
    const std::string lowered = text::lowerAscii(html);
    std::vector<std::string> scripts;
    for (std::size_t pos = lowered.find("<script"); pos != std::string::npos;
         pos = lowered.find("<script", pos)) {
        const std::size_t close = lowered.find('>', pos);
        if (close == std::string::npos) break;
        const std::size_t end = lowered.find("</script", close);
        if (end == std::string::npos) break;
        const std::string_view tag = std::string_view(lowered).substr(pos, close - pos);
        if (tag.find(" src=") == std::string_view::npos) {
            std::string script =
                text::replaceAll(html.substr(close + 1, end - close - 1), "\r\n", "\n");
            scripts.push_back(text::replaceAll(script, "\r", "\n"));
        }
        pos = end;
    }
    return scripts;
}

}  // namespace

StartPageParts startPageParts(std::string_view page) {
    StartPageParts parts;
    const std::string lowered = text::lowerAscii(page);
    const std::size_t title = lowered.find("<title>");
    const std::size_t titleEnd = lowered.find("</title>");
    if (title != std::string::npos && titleEnd != std::string::npos && titleEnd > title) {
        parts.title = content::plainText(page.substr(title + 7, titleEnd - title - 7));
    }
    parts.style = elements(page, lowered, "style");
    for (const std::string& script : inlineScripts(page)) {
        // The browser's own context menu stays on the web.
        if (script.find("oncontextmenu") != std::string::npos) continue;
        parts.menuScript.append(script).append("\n");
    }
    return parts;
}

}  // namespace zarvel::server
