// The server's pages hold what the desktop reader shows for the same address.

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "browser/memory_document.h"
#include "page/page_files.h"
#include "server/collection_tag.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/json_object.h"
#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

const std::string kPhrase = "پرسش شماره";
const std::string kPhraseEncoded = "%D9%BE%D8%B1%D8%B3%D8%B4%20%D8%B4%D9%85%D8%A7%D8%B1%D9%87";

class ServerPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new TestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static std::map<std::string, std::string> rendered(std::vector<std::string> args) {
        return renderedCells(*server_, std::move(args));
    }

    static TestServer* server_;
};

TestServer* ServerPages::server_ = nullptr;

struct PageCase {
    std::string target;               // what the browser asks for
    std::vector<std::string> render;  // zarvel-cli render's arguments for the same page
    std::string suffix;               // the search parameters the server's links carry
    int status = 200;                 // 404 for what the collection does not hold
};

TEST_F(ServerPages, CellsEqualTheRenderedPageForEveryPageKind) {
    const std::string suffix = "?phrase=" + kPhraseEncoded + "?scope=-1";
    const std::vector<PageCase> cases = {
        {"/", {}, ""},
        {"/?id=0", {"?id=0"}, ""},
        {"/?id=17", {"?id=17"}, ""},
        {"/?id=17?page=2", {"?id=17?page=2"}, ""},
        {"/?id=17?page=99", {"?id=17?page=99"}, "", 404},
        {"/?id=12?showId=1022", {"?id=12?showId=1022"}, ""},
        {"/?id=5?alphabet=1", {"?id=5?alphabet=1"}, ""},
        {"/?id=32?alphabet=1", {"?id=32?alphabet=1"}, ""},
        {"/?id=33?alphabet=1", {"?id=33?alphabet=1"}, "", 404},
        {"/?id=999", {"?id=999"}, "", 404},
        {"/?id=12?showId=999999", {"?id=12?showId=999999"}, "", 404},
        {"/?id=0?page=2", {"?id=0?page=2"}, "", 404},
        {"/?id=%31%37", {"?id=17"}, ""},
        // The window reads its address so; the server takes it as the window does.
        {"/?id=5id=6", {"?id=5id=6"}, "", 404},
        {"/?id=1id=7", {"?id=1id=7"}, ""},
        {"/?id=17?id=6", {"?id=17?id=6"}, ""},
        {"/?showId=1022?id=12", {"?showId=1022?id=12"}, ""},
        {"/?id=17?page=2?backPage=x", {"?id=17?page=2?backPage=x"}, ""},
        {"/?phrase=" + kPhraseEncoded, {"--search", kPhrase}, suffix},
        {"/?phrase=" + kPhraseEncoded + "&scope=-1", {"--search", kPhrase}, suffix},
        {"/?phrase=%D8%B2%D9%85%D8%A7%D9%86&scope=30",
         {"--search", "زمان", "--scope", "30"},
         "?phrase=%D8%B2%D9%85%D8%A7%D9%86?scope=30"},
        {"/?phrase=%D8%B1%D9%85&scope=-1&exact=1",
         {"--search", "رم", "--exact"},
         "?phrase=%D8%B1%D9%85?scope=-1?exact=1"},
        {"/?phrase=tavel_norin", {"--search", "tavel_norin"}, "?phrase=tavel_norin?scope=-1"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpReply reply = get(server_->port(), c.target);
        ASSERT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.header("cache-control").find("max-age") != std::string::npos,
                  c.status == 200);
        EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8");
        const auto expected = rendered(c.render);
        std::string content = servedCell(reply.body, "page_content");
        std::string google = servedCell(reply.body, "google");
        if (!c.suffix.empty()) {
            // Every result links with the search's parameters.
            if (content.find("showId=") != std::string::npos) {
                EXPECT_NE(content.find(c.suffix), std::string::npos);
            }
            content = text::replaceAll(content, c.suffix, "");
            google = text::replaceAll(google, c.suffix, "");
        }
        EXPECT_EQ(content, expected.at("page_content"));
        EXPECT_EQ(google, expected.at("google"));
    }
}

// Page 2 of the results and a question opened from them: the desktop reader keeps the phrase
// and scope in its window; the server's pages carry them in their links.
TEST_F(ServerPages, LaterResultPagesAndTheirQuestionsMatchTheDesktopReader) {
    engine::Reader& reader = server_->reader();
    const content::SearchBox box{"شماره", true};
    const std::string suffix = "?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87?scope=10?exact=1";

    // The desktop reader: a search, then the strip's pages, then a question and its back link.
    auto fill = [&](const std::string& parameters) {
        browser::MemoryDocument doc(page::LoadFromFile(reader.state().indexFile),
                                    reader.startPageAddress() + parameters);
        reader.fillAfterLoad(doc, box);
        return std::pair{doc.innerHtml("page_content"), doc.innerHtml("google")};
    };
    reader.showBaseContent();
    browser::MemoryDocument first(page::LoadFromFile(reader.state().indexFile),
                                  reader.startPageAddress());
    ASSERT_TRUE(reader.search(first, box, 10));
    const auto mapped = [&](std::string html) {
        html = text::replaceAll(html, reader.state().indexPath, "/");
        return text::replaceAll(html, reader.state().dataDir, "/");
    };
    const auto check = [&](const std::string& parameters) {
        SCOPED_TRACE(parameters);
        const auto [content, google] = fill(parameters);
        const HttpReply reply = get(server_->port(), "/" + parameters + suffix);
        EXPECT_EQ(reply.status, 200);
        const std::string served = servedCell(reply.body, "page_content");
        EXPECT_NE(served.find(suffix), std::string::npos);
        EXPECT_EQ(text::replaceAll(served, suffix, ""), mapped(content));
        EXPECT_EQ(text::replaceAll(servedCell(reply.body, "google"), suffix, ""), mapped(google));
        // The form shows what was searched.
        EXPECT_NE(reply.body.find("value=\"شماره\""), std::string::npos);
        EXPECT_NE(reply.body.find("<option value=\"10\" selected>"), std::string::npos);
        EXPECT_NE(reply.body.find("value=\"1\" checked>"), std::string::npos);
        return served;
    };

    check("?id=-1?page=1");
    const std::string page2 = check("?id=-1?page=2");
    EXPECT_NE(page2.find("صفحه <font class=\"h4\" style=\"color:maroon\">2 از 3"),
              std::string::npos);
    // A question of page 2, as its row links to it.
    std::smatch row;
    ASSERT_TRUE(std::regex_search(
        page2, row, std::regex("href=\"(\\?id=[0-9]+\\?showId=[0-9]+\\?backPage=2)")));
    const std::string question = check(row[1]);
    EXPECT_NE(question.find("<a href=\"?id=-1?page=2" + suffix + "\">"), std::string::npos);
}

TEST_F(ServerPages, PagesAreUtf8WithTheChromeAboveAndTheirCachingHeaders) {
    const HttpReply reply = get(server_->port(), "/?id=17");
    ASSERT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_EQ(reply.body.find("windows-1256"), std::string::npos);
    EXPECT_LT(reply.body.find("id=\"zarvel-chrome\" dir=\"rtl\""),
              reply.body.find("id=\"page_content\""));
    EXPECT_NE(reply.body.find("<form id=\"search\" action=\"/\" method=\"get\""),
              std::string::npos);
    EXPECT_NE(reply.body.find("<option value=\"-1\" selected>همه گروه ها</option>"),
              std::string::npos);
    EXPECT_NE(reply.body.find("/zarvel/web.css"), std::string::npos);
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(reply.header("referrer-policy"), "same-origin");
    EXPECT_NE(reply.header("content-security-policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_NE(reply.header("cache-control").find("max-age"), std::string::npos);

    // One tag for every page of the collection, which a new collection changes.
    const std::string tag = reply.header("etag");
    EXPECT_EQ(get(server_->port(), "/?id=12").header("etag"), tag);
    const HttpReply again = get(server_->port(), "/?id=17", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(get(server_->port(), "/?id=17", "If-None-Match: \"other\"\r\n").status, 200);

    // HEAD: the same head, no body.
    const HttpReply head = get(server_->port(), "/?id=17", {}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("content-length"), std::to_string(reply.body.size()));
}

TEST_F(ServerPages, AssetsComeFromTheFixedListWithTags) {
    struct Asset {
        std::string path, type;
    };
    for (const Asset& a : std::vector<Asset>{{"/milonic_src.js", "text/javascript"},
                                             {"/mmenudom.js", "text/javascript"},
                                             {"/fonts.css", "text/css"},
                                             {"/images/abcd.jpg", "image/jpeg"},
                                             {"/images/folder.gif", "image/gif"},
                                             {"/zarvel/frame.jpg", "image/jpeg"},
                                             {"/zarvel/web.css", "text/css"}}) {
        SCOPED_TRACE(a.path);
        const HttpReply reply = get(server_->port(), a.path);
        ASSERT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.header("content-type").starts_with(a.type));
        EXPECT_FALSE(reply.body.empty());
        EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
        EXPECT_NE(reply.header("cache-control").find("max-age"), std::string::npos);
        const std::string tag = reply.header("etag");
        EXPECT_FALSE(tag.empty());
        EXPECT_EQ(get(server_->port(), a.path, "If-None-Match: " + tag + "\r\n").status, 304);
    }
    EXPECT_EQ(get(server_->port(), "/mmenudom.js").body, readFile(server_->data() / "mmenudom.js"));
    if (server_->site().assets().hasWebFont()) {
        EXPECT_NE(get(server_->port(), "/fonts.css")
                      .body.find("url(\"zarvel/fonts/NotoSansArabic-Regular.ttf\")"),
                  std::string::npos);
        EXPECT_EQ(get(server_->port(), "/zarvel/fonts/NotoSansArabic-Bold.ttf").status, 200);
    }
}

// Two readers at once, each on its own keep-alive connection, see each their own pages, and a
// search of one leaves nothing in the pages of the other.
TEST_F(ServerPages, TwoClientsAtOnceSeeEachTheirOwnPages) {
    const std::string subject =
        servedCell(get(server_->port(), "/?id=17?page=2").body, "page_content");
    const std::string results =
        servedCell(get(server_->port(), "/?phrase=" + kPhraseEncoded).body, "page_content");
    ASSERT_NE(subject, results);

    auto reader = [&](const std::string& target, const std::string& expected, bool& ok) {
        ok = true;
        for (int i = 0; i < 25; ++i) {
            const HttpReply r = get(server_->port(), target);
            ok = ok && r.status == 200 && servedCell(r.body, "page_content") == expected;
        }
    };
    bool a = false, b = false;
    std::thread first([&] { reader("/?id=17?page=2", subject, a); });
    std::thread second([&] { reader("/?phrase=" + kPhraseEncoded, results, b); });
    first.join();
    second.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    // After all those searches, a plain page has an empty search box.
    EXPECT_NE(get(server_->port(), "/?id=17")
                  .body.find("name=\"phrase\" type=\"text\" dir=\"rtl\" maxlength=\"200\" "
                             "aria-label=\"عبارت جستجو\" value=\"\""),
              std::string::npos);
}

// Two copies of one collection in two folders, each with its own cache: a reader's tag from
// one is good at the other, and the tag follows the bytes.
TEST(ServerTags, TwoCopiesInTwoFoldersGiveOneTagForOneContent) {
    TestServer one;
    TestServer two;
    const std::string tag = get(one.port(), "/?id=17").header("etag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(get(two.port(), "/?id=17").header("etag"), tag);
    EXPECT_EQ(get(two.port(), "/?id=12", "If-None-Match: " + tag + "\r\n").status, 304);
    EXPECT_NE(server::collectionTag(one.data() / "sample.mdb", one.data() / "settings.ini", "x"),
              server::collectionTag(one.data() / "sample.mdb", one.data() / "settings.ini", "y"));
}

}  // namespace
}  // namespace zarvel::testing
