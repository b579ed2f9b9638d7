// The web edition's search by the rule that forgives spellings.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "server/page_renderer.h"
#include "server/web_query.h"
#include "tests/server/test_server.h"
#include "tests/support/forgiving_examples.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// The examples as the server serves them (with the index it built) and as its pages are
// rendered without one, by each rule.
TEST(WebSearch, TheForgivingExamplesHoldWithAndWithoutTheIndex) {
    for (const text::SearchFolding folding :
         {text::SearchFolding::Full, text::SearchFolding::Letters}) {
        const bool full = folding == text::SearchFolding::Full;
        SCOPED_TRACE(full ? "full rule" : "letters rule");
        TestServer server({}, {}, [folding](const fs::path& tmp) {
            return makeForgivingCollection(tmp, folding);
        });
        ASSERT_NE(server.reader().database().searchIndex(), nullptr);
        server::PageRenderer scan(server.reader(), 1, server::WebPaths(), false);
        for (const ForgivingExample& e : forgivingExamples()) {
            SCOPED_TRACE(e.phrase);
            const std::string target = "/?phrase=" + text::percentEncode(e.phrase);
            const HttpReply served = get(server.port(), target);
            ASSERT_EQ(served.status, 200);
            EXPECT_EQ(listedQuestions(servedCell(served.body, "page_content")),
                      full ? e.full : e.letters);
            EXPECT_EQ(listedQuestions(scan.cells(server::parseWebQuery(target)).pageContent),
                      full ? e.full : e.letters);
        }
    }
}

std::vector<std::string> suggestedIds(const std::string& json) {
    std::vector<std::string> ids;
    const std::regex id(R"(\{"id":([0-9]+),)");
    for (std::sregex_iterator it(json.begin(), json.end(), id), end; it != end; ++it)
        ids.push_back((*it)[1]);
    return ids;
}

TEST(WebSuggest, TheTitlesAsOfferedWithTheirPagesAndTheRefusals) {
    TestServer server({}, {}, [](const fs::path& tmp) {
        return makeCollection(tmp,
                              "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 3);"
                              "INSERT INTO qa VALUES (7, 1, 'درباره کتاب', '', ''),"
                              " (8, 1, 'کتاب \"<b>\" خوب', '', ''), (9, 1, 'كتابها', '', '');");
    });
    const HttpReply r = get(server.port(), "/api/suggest?phrase=" + text::percentEncode("کتاب"));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(suggestedIds(r.body), (std::vector<std::string>{"8", "9", "7"}));
    EXPECT_TRUE(contains(r.body,
                         "{\"id\":8,\"subject\":1,\"title\":\"کتاب \\\"<b>\\\" خوب\","
                         "\"href\":\"/?id=1?showId=8\"}"))
        << r.body;
    // The same rule as the search, and no title that does not hold it.
    EXPECT_EQ(suggestedIds(get(server.port(),
                               "/api/suggest?phrase=%DA%A9%D8%AA%D8%A7%D8%A8%20"
                               "%D9%87%D8%A7")
                               .body),
              (std::vector<std::string>{"9"}));
    EXPECT_EQ(get(server.port(), "/api/suggest?phrase=zz").body, "{\"suggestions\":[]}\n");

    for (const std::string& refused :
         {std::string("/api/suggest"), std::string("/api/suggest?phrase=a"),
          "/api/suggest?phrase=" + std::string(201, 'a'), std::string("/api/suggest?phrase=%zz")}) {
        SCOPED_TRACE(refused);
        const HttpReply no = get(server.port(), refused);
        EXPECT_EQ(no.status, 400);
        EXPECT_TRUE(no.body.starts_with("{\"error\":")) << no.body;
    }
}

TEST(WebSuggest, NoneWhenTheSettingsTurnThemOff) {
    TestServer server({}, {}, [](const fs::path& tmp) {
        const fs::path data = makeForgivingCollection(tmp, text::SearchFolding::Full);
        writeFile(data / "settings.ini",
                  readFile(data / "settings.ini") + "\n[Reader]\nsuggestions=0\n");
        return data;
    });
    const HttpReply r = get(server.port(), "/api/suggest?phrase=" + text::percentEncode("کتاب"));
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.body.starts_with("{\"error\":")) << r.body;
}

}  // namespace
}  // namespace zarvel::testing
