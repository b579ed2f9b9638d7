// What the server refuses, each with its status, and what it escapes.

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "server/content_policy.h"
#include "server/site.h"
#include "server/web_query.h"
#include "tests/server/test_server.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::testing {
namespace {

class ServerRefusals : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server::HttpServer::Limits limits;
        limits.readTimeout = std::chrono::seconds(1);
        server::Site::Options options;
        options.scanSlots = 0;  // every scan is refused, so that the refusal shows
        server_ = new TestServer(options, limits);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static unsigned short port() { return server_->port(); }
    static TestServer* server_;
};

TestServer* ServerRefusals::server_ = nullptr;

std::string request(const std::string& method, const std::string& target,
                    const std::string& headers = {}) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           headers + "\r\n";
}

TEST_F(ServerRefusals, EachBadRequestGetsItsStatus) {
    struct Case {
        std::string name;
        std::string bytes;
        int status;
    };
    const std::vector<Case> cases = {
        {"POST", request("POST", "/", "Content-Length: 3\r\n") + "a=b", 405},
        {"PUT", request("PUT", "/?id=17"), 405},
        {"DELETE", request("DELETE", "/"), 405},
        {"OPTIONS", request("OPTIONS", "*"), 405},
        {"long target", request("GET", "/?id=17" + std::string(5000, '0')), 414},
        {"very long target", request("GET", "/?" + std::string(20000, 'a')), 414},
        {"long header", request("GET", "/", "X-Long: " + std::string(9000, 'x') + "\r\n"), 431},
        {"many headers",
         request("GET", "/",
                 [] {
                     std::string h;
                     for (int i = 0; i < 600; ++i)
                         h += "X-H" + std::to_string(i) + ": 1234567890\r\n";
                     return h;
                 }()),
         431},
        {"GET with a body", request("GET", "/", "Content-Length: 5\r\n") + "hello", 400},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
        {"HTTP/1.0 without Host", "GET /zarvel/web.css HTTP/1.0\r\n\r\n", 200},
        {"results past the last page",
         request("GET", "/?id=-1?page=99?phrase=%D8%B2%D9%85%D8%A7%D9%86?scope=-1"), 404},
        {"dot dot", request("GET", "/../settings.ini"), 404},
        {"dot dot in images", request("GET", "/images/../settings.ini"), 404},
        {"encoded slash", request("GET", "/images/..%2Fsettings.ini"), 404},
        {"encoded dots", request("GET", "/%2e%2e/%2e%2e/etc/passwd"), 404},
        {"absolute path", request("GET", "//etc/passwd"), 404},
        {"absolute form", request("GET", "http://127.0.0.1/etc/passwd"), 404},
        {"the database", request("GET", "/sample.accdb"), 404},
        {"the settings", request("GET", "/settings.ini"), 404},
        {"the menu page", request("GET", "/Tirmand.html"), 404},
        {"a folder", request("GET", "/images/"), 404},
        {"an encoded asset name", request("GET", "/images/abcd%2Ejpg"), 404},
        {"letter case", request("GET", "/IMAGES/abcd.jpg"), 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = exchange(port(), c.bytes);
        ASSERT_FALSE(reply.closed);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 405) {
            EXPECT_EQ(reply.header("allow"), "GET, HEAD");
        }
        EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
    }
    // The server still serves after all of them.
    EXPECT_EQ(get(port(), "/").status, 200);
}

TEST_F(ServerRefusals, ParametersThatAreNoWholeNumbersGiveTheBadLinkPage) {
    for (const std::string target :
         {"/?id=abc", "/?id=17?page=2x", "/?id=1.5", "/?showId=9999999999999", "/?id=12?showId=%",
          "/?alphabet=%ZZ", "/?phrase=%D8%B1%D9%85&scope=all", "/?phrase=%FF%FE"}) {
        SCOPED_TRACE(target);
        const HttpReply reply = get(port(), target);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8");
        EXPECT_NE(reply.body.find(std::string(server::Site::kBadLinkMessage)), std::string::npos);
        EXPECT_EQ(reply.header("cache-control"), "no-store");
    }
}

TEST_F(ServerRefusals, APhraseOverTwoHundredCharactersGetsAClearPage) {
    std::string phrase;
    for (int i = 0; i < 201; ++i) phrase += "%D8%A8";  // 201 times beh
    HttpReply reply = get(port(), "/?phrase=" + phrase);
    EXPECT_EQ(reply.status, 400);
    EXPECT_NE(reply.body.find(std::string(server::Site::kPhraseTooLongMessage)), std::string::npos);
    EXPECT_EQ(reply.body.find("class=\"Title\""), std::string::npos);

    // 200 are searched.
    reply = get(port(), "/?phrase=" + phrase.substr(6));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("جستجوي عبارت"), std::string::npos);
}

TEST_F(ServerRefusals, AShortPhraseGivesItsMessageInThePage) {
    const HttpReply reply = get(port(), "/?phrase=+a+&scope=-1");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find(
                  "<p id=\"message\" role=\"alert\">عبارت مناسبي را براي جستجو وارد نکرده ايد</p>"),
              std::string::npos);
}

// What the index cannot answer reads every question (a two-letter word within a subject):
// with no slot free the reader is asked to retry, by a page that loads itself again, while
// pages and the searches the index answers (the same word over every subject) go on.
TEST_F(ServerRefusals, ScansBeyondTheirSlotsAreAskedToRetryWhilePagesGoOn) {
    for (const std::string target :
         {"/?phrase=%D8%B1%D9%85&scope=30", "/?id=-1?page=1?phrase=%D8%B1%D9%85?scope=30"}) {
        SCOPED_TRACE(target);
        const HttpReply reply = get(port(), target);
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(reply.header("retry-after"), "2");
        EXPECT_EQ(reply.header("cache-control"), "no-store");
        EXPECT_NE(reply.body.find(std::string(server::Site::kBusyMessage)), std::string::npos);
        EXPECT_NE(reply.body.find("<meta http-equiv=\"refresh\" content=\"2\">"),
                  std::string::npos);
    }
    EXPECT_EQ(get(port(), "/?phrase=%D8%B1%D9%85").status, 200);
    EXPECT_EQ(get(port(), "/?phrase=%D8%B1%D9%85&exact=1").status, 200);
    EXPECT_EQ(get(port(), "/?id=17").status, 200);
    EXPECT_EQ(get(port(), "/?phrase=%D8%B2%D9%85%D8%A7%D9%86").status, 200);
    EXPECT_EQ(get(port(), "/?phrase=%D8%B2%D9%85%D8%A7%D9%86&scope=30").status, 200);
}

TEST_F(ServerRefusals, EverythingEchoedIsEscapedAndEveryLinkEncoded) {
    const std::string evil = "\"><script>alert(1)</script>";
    const HttpReply reply =
        get(port(), "/?phrase=%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E&scope=-1");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.find(evil), std::string::npos);
    EXPECT_NE(reply.body.find("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""),
              std::string::npos);
    EXPECT_EQ(server::searchLinkSuffix(server::parseWebQuery("/?phrase=a?b&c%20d&scope=3")),
              "?phrase=a?scope=3");
    EXPECT_EQ(server::searchLinkSuffix(server::parseWebQuery("/?phrase=a%3Fb%26c+d&exact=on")),
              "?phrase=a%3Fb%26c%20d?scope=-1?exact=1");
}

TEST_F(ServerRefusals, ASlowClientIsDroppedAfterTheReadTimeout) {
    // Half a request head, then nothing: the server closes the connection.
    const HttpReply reply = exchange(port(), "GET /?id=17 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(get(port(), "/").status, 200);
}

// Every file under a folder with its size and time.
std::map<std::string, std::string> listing(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(e.path(), ec).time_since_epoch().count();
        const auto size = e.is_regular_file(ec) ? std::filesystem::file_size(e.path(), ec) : 0;
        files[e.path().string()] = std::to_string(size) + "@" + std::to_string(time);
    }
    return files;
}

TEST_F(ServerRefusals, NoRequestWritesAnything) {
    const auto before = listing(server_->home());
    for (const std::string target :
         {"/", "/?id=17?page=2", "/?id=12?showId=1022", "/?id=5?alphabet=1",
          "/?phrase=%D8%B2%D9%85%D8%A7%D9%86&scope=30&exact=1", "/?id=abc", "/fonts.css",
          "/images/abcd.jpg", "/settings.ini"}) {
        get(port(), target);
        get(port(), target, {}, "HEAD");
    }
    exchange(port(), request("PUT", "/Tirmand.html", "Content-Length: 4\r\n") + "evil");
    exchange(port(), request("POST", "/?id=1", "Content-Length: 4\r\n") + "evil");
    EXPECT_EQ(listing(server_->home()), before);
}

// No policy stops a refresh, so a collection's meta tags go out as an empty element that does
// nothing: wherever a browser would read a tag named meta, and nowhere else.
TEST(InertMetaTags, EveryTagABrowserReadsAsMetaIsRenamed) {
    const struct {
        std::string text;
        std::string served;
    } cases[] = {
        {"<meta http-equiv=refresh content=0;url=http://x/>",
         "<wbr http-equiv=refresh content=0;url=http://x/>"},
        {"a<META\nhttp-equiv=Refresh>b<Meta/ http-equiv=refresh><meta>",
         "a<wbr\nhttp-equiv=Refresh>b<wbr/ http-equiv=refresh><wbr>"},
        {"<p title='<meta\thttp-equiv=refresh>'>", "<p title='<wbr\thttp-equiv=refresh>'>"},
        {"پاسخ<meta", "پاسخ<wbr"},  // the page goes on after the text
        {"<metadata> <meta-x> &lt;meta <me ta> <<meta>",
         "<metadata> <meta-x> &lt;meta <me ta> <<wbr>"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(server::withInertMetaTags(c.text), c.served) << c.text;
}

// In every column that a page or the menu shows.
TEST(InertMetaTags, NoServedPageOrMenuCarriesARefreshOfTheCollection) {
    const std::string refresh = "<META http-equiv=refresh content=0,http://127.0.0.1:9/>";
    TestServer server({}, {}, [&](const std::filesystem::path& tmp) {
        return makeCollection(tmp / "collection",
                              "INSERT INTO groups VALUES (1, 0, 'سلامت" + refresh +
                                  "', 1, 0, 1);"
                                  "INSERT INTO qa VALUES (1, 1, 'پرسش" +
                                  refresh + "', 'متن', 'پاسخ" + refresh + "');");
    });
    const auto refreshes = [](const std::string& served) {
        return text::lowerAscii(served).find("<meta http-equiv=refresh") != std::string::npos;
    };
    for (const std::string target : {"/", "/?id=1", "/?id=1?showId=1"}) {
        SCOPED_TRACE(target);
        const HttpReply page = get(server.port(), target);
        ASSERT_EQ(page.status, 200);
        EXPECT_FALSE(refreshes(page.body));
        EXPECT_NE(page.body.find("<wbr http-equiv=refresh"), std::string::npos);
        std::smatch menu;
        ASSERT_TRUE(std::regex_search(page.body, menu, std::regex("/zarvel/menu-[0-9a-f]+\\.js")));
        const HttpReply script = get(server.port(), menu.str());
        ASSERT_EQ(script.status, 200);
        EXPECT_FALSE(refreshes(script.body));
        EXPECT_NE(script.body.find("سلامت<wbr http-equiv=refresh"), std::string::npos);
    }
}

TEST(ListenAddress, TakesAddressAndPort) {
    std::string address;
    unsigned short port = 0;
    EXPECT_TRUE(server::splitListenAddress("127.0.0.1:8080", address, port));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, 8080);
    EXPECT_TRUE(server::splitListenAddress("[::1]:0", address, port));
    EXPECT_EQ(address, "::1");
    for (const char* bad : {"127.0.0.1", ":80", "127.0.0.1:x", "127.0.0.1:70000", "::1:80"}) {
        EXPECT_FALSE(server::splitListenAddress(bad, address, port)) << bad;
    }
}

}  // namespace
}  // namespace zarvel::testing
