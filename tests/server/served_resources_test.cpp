// Everything a served page names answers, and nothing served names a folder of the server.

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

// A reference of a served file resolved as a browser would: absolute paths stay, others are
// taken beside the file that names them.
std::string resolve(const std::string& base, const std::string& ref) {
    if (ref.starts_with('/')) return ref;
    return base.substr(0, base.rfind('/') + 1) + ref;
}

// The files a page, a style sheet or a menu script loads: pictures, scripts, style sheets,
// icons and fonts, and the pictures the menu script is told to draw.
std::vector<std::string> namedResources(const std::string& body, const std::string& type) {
    static const std::vector<std::regex> html = {
        std::regex(R"re(<(?:img|script|input)\b[^>]*?\ssrc="([^"]+)")re", std::regex::icase),
        std::regex(R"re(<link\b[^>]*?\shref="([^"]+)")re", std::regex::icase),
        std::regex(R"re(\sbackground="([^"]+)")re", std::regex::icase),
        std::regex(R"re((?:bgimage|subimage)\s*=\s*"([^".][^"]*)")re"),
    };
    static const std::vector<std::regex> script = {html.back()};
    static const std::vector<std::regex> css = {std::regex(R"re(url\(\s*"?([^")]+)"?\s*\))re")};
    const std::vector<std::regex>& patterns = type.starts_with("text/css")          ? css
                                              : type.starts_with("text/javascript") ? script
                                                                                    : html;
    std::vector<std::string> found;
    if (!type.starts_with("text/")) return found;
    for (const std::regex& p : patterns) {
        for (std::sregex_iterator it(body.begin(), body.end(), p), end; it != end; ++it) {
            found.push_back((*it)[1]);
        }
    }
    // The menu's scripts, which the page's own script loads.
    static const std::regex scripts(R"re(data-scripts="([^"]+)")re");
    for (std::sregex_iterator it(body.begin(), body.end(), scripts), end; it != end; ++it) {
        std::istringstream list((*it)[1]);
        for (std::string one; list >> one;) found.push_back(one);
    }
    return found;
}

TEST(ServedResources, EveryResourceOfEveryPageKindAnswersAndNoneNamesAServerFolder) {
    TestServer server;
    const std::string root = server.home().string();
    const std::vector<std::string> pages = {
        "/",
        "/?id=17",
        "/?id=17?page=2",
        "/?id=12?showId=1022",
        "/?id=5?alphabet=1",
        "/?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87&scope=-1",
    };
    // The menu script draws pictures and links the font sheet beside itself.
    std::vector<std::string> queue = {"/fonts.css"};
    for (const std::string& page : pages) queue.push_back(page);
    std::set<std::string> seen;
    while (!queue.empty()) {
        const std::string target = queue.back();
        queue.pop_back();
        if (!seen.insert(target).second) continue;
        SCOPED_TRACE(target);
        const HttpReply reply = get(server.port(), target);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.find(root), std::string::npos) << "names " << root;
        for (const std::string& ref : namedResources(reply.body, reply.header("content-type"))) {
            EXPECT_FALSE(ref.find("://") != std::string::npos || ref.starts_with("//")) << ref;
            queue.push_back(resolve(target.substr(0, target.find('?')), ref));
        }
    }
    // The pages, their scripts and style sheets, the pictures of the menu and of the cells.
    EXPECT_TRUE(seen.contains("/images/menu_bg.jpg"));
    EXPECT_TRUE(seen.contains("/images/menu-over.jpg"));
    EXPECT_TRUE(seen.contains("/images/folder.gif"));
    EXPECT_TRUE(seen.contains("/zarvel/frame.jpg"));
}

}  // namespace
}  // namespace zarvel::testing
