// The JSON calls against the pages they stand for, and the site under a prefix.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "tests/cli/json_object.h"
#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

// What a result row links to, in order: "subject:question".
std::vector<std::string> pageRows(const std::string& page) {
    std::vector<std::string> rows;
    const std::regex row(R"(href="\?id=(-?[0-9]+)\?showId=([0-9]+)\?backPage=)");
    for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it) {
        rows.push_back(std::string((*it)[1]) + ":" + std::string((*it)[2]));
    }
    return rows;
}

std::vector<std::string> apiRows(const std::string& json) {
    std::vector<std::string> rows;
    const std::regex row(R"(\{"id":([0-9]+),"subject":(-?[0-9]+),"title":)");
    for (std::sregex_iterator it(json.begin(), json.end(), row), end; it != end; ++it) {
        rows.push_back(std::string((*it)[2]) + ":" + std::string((*it)[1]));
    }
    return rows;
}

int number(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\":([0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

TEST(WebApi, ASearchGivesTheRowsOfItsResultsPage) {
    TestServer server;
    const std::string phrase = text::percentEncode("پرسش شماره");
    struct Case {
        std::string api, page;
    };
    for (const Case& c : std::vector<Case>{
             {"phrase=" + phrase, "?id=-1?page=1?phrase=" + phrase + "?scope=-1"},
             {"phrase=" + phrase + "&page=2", "?id=-1?page=2?phrase=" + phrase + "?scope=-1"},
             {"phrase=" + phrase + "&page=3", "?id=-1?page=3?phrase=" + phrase + "?scope=-1"},
             {"phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87&exact=1&scope=10&page=2",
              "?id=-1?page=2?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87?scope=10?exact=1"},
             {"phrase=%D8%B2%D9%85%D8%A7%D9%86&scope=30",
              "?id=-1?page=1?phrase=%D8%B2%D9%85%D8%A7%D9%86?scope=30"}}) {
        SCOPED_TRACE(c.api);
        const HttpReply api = get(server.port(), "/api/search?" + c.api);
        const HttpReply page = get(server.port(), "/" + c.page);
        ASSERT_EQ(api.status, 200) << api.body;
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(api.header("content-type"), "application/json; charset=utf-8");
        const std::vector<std::string> rows = pageRows(servedCell(page.body, "page_content"));
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(apiRows(api.body), rows);
        std::smatch total;
        ASSERT_TRUE(
            std::regex_search(page.body, total, std::regex("تعداد کل نتايج <font[^>]*>([0-9]+)")));
        EXPECT_EQ(number(api.body, "total"), std::stoi(total[1]));
        EXPECT_EQ(number(api.body, "pages"), (number(api.body, "total") + 19) / 20);
    }
    EXPECT_EQ(get(server.port(), "/api/search?phrase=" + phrase + "&page=9").status, 404);
    for (const std::string bad : {"", "phrase=a", "phrase=ab&scope=x", "phrase=ab&page=x"}) {
        SCOPED_TRACE(bad);
        const HttpReply r = get(server.port(), "/api/search?" + bad);
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(r.body.starts_with("{\"error\":\"")) << r.body;
    }
}

TEST(WebApi, AQuestionGivesWhatItsPageShows) {
    TestServer server;
    const HttpReply api = get(server.port(), "/api/question/1022");
    ASSERT_EQ(api.status, 200);
    // Its numbers as strings, so that the test's reader of flat objects takes it.
    const std::string flat =
        std::regex_replace(api.body, std::regex(R"(":([0-9]+),)"), "\":\"$1\",");
    const auto q = parseJsonObject(text::trim(flat));
    ASSERT_TRUE(q.has_value()) << api.body;
    EXPECT_EQ(q->at("id"), "1022");
    EXPECT_EQ(q->at("subject"), "41");
    const std::string page =
        servedCell(get(server.port(), "/?id=12?showId=1022").body, "page_content");
    EXPECT_NE(page.find(">" + q->at("title") + "</td>"), std::string::npos);
    EXPECT_NE(page.find("class=\"Answer\">" + q->at("answer") + "</td>"), std::string::npos);
    EXPECT_TRUE(q->count("question"));
    EXPECT_EQ(get(server.port(), "/api/question/999999").status, 404);
    EXPECT_EQ(get(server.port(), "/api/question/x").status, 400);
}

TEST(WebPrefix, TheSiteAnswersBelowItsPrefixOnly) {
    server::Site::Options options;
    options.paths = server::WebPaths("/qa/");
    TestServer server(options);
    EXPECT_EQ(get(server.port(), "/qa/?id=17").status, 200);
    EXPECT_EQ(get(server.port(), "/qa/zarvel/web.css").status, 200);
    EXPECT_EQ(get(server.port(), "/qa/images/abcd.jpg").status, 200);
    EXPECT_EQ(get(server.port(), "/qa/api/question/1022").status, 200);
    EXPECT_EQ(get(server.port(), "/zarvel/web.css").status, 404);
    EXPECT_EQ(get(server.port(), "/?id=17").status, 302);
    EXPECT_EQ(get(server.port(), "/").header("location"), "/qa/");
    EXPECT_EQ(get(server.port(), "/qa").status, 404);
}

}  // namespace
}  // namespace zarvel::testing
