// The web edition's page around the cells: a standards-mode Persian document with its title and
// description, its menu as a file of its own, and the files every site has.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "tests/server/test_server.h"
#include "tools/collection/large_collection.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const std::size_t at = text.find(open);
    if (at == std::string::npos) return "(no " + open + ")";
    const std::size_t end = text.find(close, at + open.size());
    return text.substr(at + open.size(), end - at - open.size());
}

std::string titleOf(const std::string& page) {
    return between(page, "<title>", "</title>");
}

std::string descriptionOf(const std::string& page) {
    return between(page, "<meta name=\"description\" content=\"", "\">");
}

// The menu scripts a page names, the menu's own last.
std::vector<std::string> menuScripts(const std::string& page) {
    std::vector<std::string> out;
    std::istringstream list(between(page, "data-scripts=\"", "\""));
    for (std::string one; list >> one;) out.push_back(one);
    return out;
}

class WebPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new TestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static std::string page(const std::string& target) {
        const HttpReply reply = get(server_->port(), target);
        EXPECT_EQ(reply.status, 200) << target;
        return reply.body;
    }
    static TestServer* server_;
};

TestServer* WebPage::server_ = nullptr;

TEST_F(WebPage, EveryPageIsAStandardsModePersianDocumentAsWideAsTheDevice) {
    for (const std::string target :
         {"/", "/?id=17?page=2", "/?id=12?showId=1022", "/?id=5?alphabet=1",
          "/?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87", "/?id=abc"}) {
        SCOPED_TRACE(target);
        const std::string body = get(server_->port(), target).body;
        EXPECT_TRUE(
            body.starts_with("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n"
                             "<meta charset=\"utf-8\">\n"));
        EXPECT_TRUE(contains(body,
                             "<meta name=\"viewport\" content=\"width=device-width, "
                             "initial-scale=1\">"));
        // The skip link comes first in the body, to the content.
        EXPECT_TRUE(contains(body,
                             "<body id=\"myBody\">\n<a id=\"skip-link\" "
                             "href=\"#page_content\">"));
        EXPECT_TRUE(contains(body, "<main id=\"page_content\">"));
        EXPECT_TRUE(contains(body,
                             "<link rel=\"search\" type=\"application/"
                             "opensearchdescription+xml\" href=\"/opensearch.xml\" "
                             "title=\"Velmora\">"));
        EXPECT_TRUE(contains(body, "<link rel=\"icon\" href=\"/favicon.ico\">"));
        EXPECT_FALSE(descriptionOf(body).empty());
        // No script runs from the page's own text, and the menu is not in it.
        EXPECT_FALSE(std::regex_search(body, std::regex("<script(?![^>]*\\ssrc=)")));
        EXPECT_FALSE(contains(body, "menuname"));
        EXPECT_FALSE(contains(body, "oncontextmenu"));
        // Every picture says what it shows, or that it shows nothing to read.
        const std::string outside = body.substr(0, body.find("<main"));
        EXPECT_FALSE(std::regex_search(outside, std::regex("<img(?![^>]*\\salt=)")));
    }
}

TEST_F(WebPage, TitlesNameTheQuestionOrSubjectAndTheCollection) {
    struct Case {
        std::string target, title, description;
    };
    const std::vector<Case> cases = {
        {"/", "Velmora", "آخرين سوالات Velmora"},
        {"/?id=0?page=1", "Velmora", "آخرين سوالات Velmora"},
        {"/?id=17", "برنامه‌نویسی - Velmora",
         "برنامه‌نویسی: 45 سوال و 5 زيرشاخه در Velmora"},
        {"/?id=17?page=2", "برنامه‌نویسی، صفحه 2 از 3 - Velmora",
         "در Velmora، صفحه 2 از 3"},
        {"/?id=12?showId=1022", "طرز تهیه قورمه‌سبزی - Velmora",
         "قورمه‌سبزی را چگونه بپزیم؟"},
        {"/?id=5?alphabet=1", "حرف ث - Velmora", "موضوعات Velmora که با حرف ث آغاز"},
        {"/?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87&scope=10", "جستجوي شماره - Velmora",
         "نتايج جستجوي «شماره» در Velmora: 45 سوال"},
        {"/?id=-1?page=2?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87?scope=10",
         "جستجوي شماره، صفحه 2 از 3 - Velmora", "Velmora: 45 سوال، صفحه 2 از 3"},
        // A row that is not there names the collection alone.
        {"/?id=999", "Velmora", "Velmora"},
        {"/?id=12?showId=999999", "Velmora", "Velmora"},
        {"/?id=abc", "اين پيوند قابل نمايش نيست - Velmora", "اين پيوند قابل نمايش نيست"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string body = get(server_->port(), c.target).body;
        EXPECT_EQ(titleOf(body), c.title);
        EXPECT_TRUE(contains(descriptionOf(body), c.description)) << descriptionOf(body);
    }
}

TEST(WebPageTitle, TheSettingsNameTheCollectionAndTheTitlesAreEscaped) {
    TestServer server({}, {}, [](const fs::path& tmp) {
        const fs::path data = copySample(tmp);
        writeFile(data / "settings.ini",
                  readFile(data / "settings.ini") + "title=Q&A \"<b>پرسش‌ها</b>\"\n");
        return data;
    });
    const std::string body = get(server.port(), "/?id=17").body;
    EXPECT_EQ(titleOf(body),
              "برنامه‌نویسی - Q&amp;A &quot;&lt;b&gt;پرسش‌ها&lt;/b&gt;&quot;");
    EXPECT_TRUE(contains(body, "title=\"Q&amp;A &quot;&lt;b&gt;"));
    EXPECT_FALSE(contains(body, "<b>پرسش"));
}

TEST_F(WebPage, TheMenuIsAFileOfItsOwnThatNeverChangesAtItsAddress) {
    const std::vector<std::string> scripts = menuScripts(page("/?id=17"));
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], "/milonic_src.js");
    EXPECT_EQ(scripts[1], "/mmenudom.js");
    EXPECT_EQ(menuScripts(page("/?id=12?showId=1022")), scripts);
    const HttpReply menu = get(server_->port(), scripts[2]);
    ASSERT_EQ(menu.status, 200);
    EXPECT_EQ(menu.header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(menu.header("cache-control"), "public, max-age=31536000, immutable");
    // The library's settings, the menus, their drawing, in the start page's order.
    const std::size_t style = menu.body.find("with(menuStyle=new mm_style()){");
    const std::size_t main = menu.body.find("with(milonic=new menuname(\"Main Menu\"))");
    const std::size_t draw = menu.body.find("drawMenus();");
    EXPECT_LT(style, main);
    EXPECT_LT(main, draw);
    EXPECT_NE(draw, std::string::npos);
    EXPECT_TRUE(contains(menu.body,
                         "bgimage=\"/images/menu_bg.jpg\";overbgimage=\"/images/"
                         "menu-over.jpg\""));
    EXPECT_TRUE(contains(menu.body, "url=/?id=17;"));
    EXPECT_FALSE(contains(menu.body, "oncontextmenu"));
}

TEST_F(WebPage, RobotsIconHealthAndTheOpenSearchDescription) {
    const HttpReply robots = get(server_->port(), "/robots.txt");
    EXPECT_EQ(robots.status, 200);
    EXPECT_EQ(robots.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(robots.body, "User-agent: *\nDisallow:\n");

    // An icon file of three PNG pictures: 16, 32 and 48 pixels.
    const HttpReply icon = get(server_->port(), "/favicon.ico");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.header("content-type"), "image/x-icon");
    ASSERT_GT(icon.body.size(), 6u + 3 * 16);
    EXPECT_EQ(icon.body.substr(0, 6), std::string("\0\0\1\0\3\0", 6));
    EXPECT_EQ(icon.body[6], '\x10');
    EXPECT_EQ(icon.body[22], '\x20');
    EXPECT_EQ(icon.body[38], '\x30');
    const auto offset = static_cast<std::size_t>(static_cast<unsigned char>(icon.body[18])) |
                        static_cast<std::size_t>(static_cast<unsigned char>(icon.body[19])) << 8;
    EXPECT_EQ(icon.body.substr(offset, 4), "\x89PNG");

    const HttpReply health = get(server_->port(), "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    EXPECT_EQ(health.header("cache-control"), "no-store");

    struct Case {
        std::string headers, site;
    };
    for (const Case& c : std::vector<Case>{
             {"", "http://127.0.0.1/"},
             {"X-Forwarded-Proto: https\r\n", "https://127.0.0.1/"},
             {"X-Forwarded-Proto: gopher\r\n", "http://127.0.0.1/"},
         }) {
        SCOPED_TRACE(c.headers);
        const HttpReply os = get(server_->port(), "/opensearch.xml", c.headers);
        EXPECT_EQ(os.status, 200);
        EXPECT_EQ(os.header("content-type"),
                  "application/opensearchdescription+xml; charset=utf-8");
        EXPECT_TRUE(contains(os.body, "<ShortName>Velmora</ShortName>"));
        EXPECT_TRUE(contains(os.body, "<Url type=\"text/html\" method=\"get\" template=\"" +
                                          c.site + "?phrase={searchTerms}&amp;scope=-1\"/>"));
    }
    // A Host that is no host name is not echoed.
    const HttpReply odd = exchange(server_->port(),
                                   "GET /opensearch.xml HTTP/1.1\r\nHost: a\"><x>\r\n"
                                   "Connection: close\r\n\r\n");
    EXPECT_EQ(odd.status, 200);
    EXPECT_FALSE(contains(odd.body, "<x>"));
    EXPECT_TRUE(contains(odd.body, "template=\"/?phrase={searchTerms}&amp;scope=-1\""));
}

// Behind a proxy under a prefix, every address a page names starts with it (the cells' own
// links are relative to the page, "?id=...").
TEST(WebPagePrefix, EveryAddressAPageNamesStartsWithThePrefix) {
    server::Site::Options options;
    options.paths = server::WebPaths("/qa/");
    TestServer server(options);
    for (const std::string target : {"/", "/?id=17?page=2", "/?id=12?showId=1022"}) {
        SCOPED_TRACE(target);
        const std::string body = get(server.port(), "/qa" + target).body;
        const std::regex named(R"re(\s(?:src|href|action|background|srcset)="([^"#?][^"]*)")re");
        int count = 0;
        for (std::sregex_iterator it(body.begin(), body.end(), named), end; it != end; ++it) {
            EXPECT_TRUE(std::string((*it)[1]).starts_with("/qa/")) << (*it)[0];
            ++count;
        }
        EXPECT_GT(count, 10);
        for (const std::string& script : menuScripts(body)) EXPECT_TRUE(script.starts_with("/qa/"));
    }
}

// A collection of the size of the largest real archives: the pages stay small, since the
// subject tree goes out once as its own file. A letter's page lists every subject that starts
// with it (about 300 under alef), which only its compressed form keeps under the mark.
TEST(WebPageWeight, NoPageOfThreeThousandSubjectsWeighsOverAHundredKilobytes) {
    bench::CollectionFacts facts;
    TestServer server({}, {}, [&](const fs::path& tmp) {
        const fs::path data = tmp / "large";
        bench::CollectionShape shape;
        shape.questions = 3000;
        shape.subjects = 3000;
        shape.bigSubjectQuestions = 500;
        shape.scopedSubtreeQuestions = 300;
        facts = bench::writeCollection(data, shape);
        return data;
    });
    const std::string home = get(server.port(), "/").body;
    const std::vector<std::string> scripts = menuScripts(home);
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_GT(get(server.port(), scripts[2]).body.size(), 200u * 1024);
    const std::string big = "/?id=" + std::to_string(facts.bigSubject);
    const std::vector<std::string> targets = {"/",
                                              "/?id=" + std::to_string(facts.scopedTopLevel),
                                              big,
                                              big + "?page=3",
                                              "/?id=3?showId=5",
                                              "/?phrase=%D8%A7&scope=-1"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const HttpReply reply = get(server.port(), target);
        EXPECT_EQ(reply.status, 200);
        EXPECT_LT(reply.body.size(), 100u * 1024);
    }
    const HttpReply letter = get(server.port(), "/?id=1?alphabet=1", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(letter.header("content-encoding"), "gzip");
    EXPECT_LT(letter.body.size(), 100u * 1024);
}

}  // namespace
}  // namespace zarvel::testing
