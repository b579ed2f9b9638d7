// The web edition's search by the rule that forgives spellings.

#include <string>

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

}  // namespace
}  // namespace zarvel::testing
