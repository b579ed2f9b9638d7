// The server over its life: a stop that lets the answers under way finish, a search index
// damaged while serving, a collection changed while it is served, and what /healthz says.

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "app/db/sqlite_handle.h"
#include "server/http_server.h"
#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A server whose one answer waits until the test lets it go.
class HeldAnswer {
public:
    explicit HeldAnswer(server::HttpServer::Limits limits = {}, std::size_t bodyBytes = 5)
        : http_([this, bodyBytes](const server::HttpRequest&) { return answer(bodyBytes); },
                "127.0.0.1", 0, limits) {
        runner_ = std::thread([this] {
            http_.run(2);
            returned_ = true;
        });
    }
    ~HeldAnswer() {
        release();
        http_.stop();
        runner_.join();
    }

    server::HttpServer& http() { return http_; }
    unsigned short port() const { return http_.port(); }
    bool returned() const { return returned_; }
    // False when no request came in after a generous wait (the test then ends, not hangs).
    bool waitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return entered_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    server::HttpResponse answer(std::size_t bodyBytes) {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return {200, "text/plain", std::string(bodyBytes, 'x'), {}};
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, released_ = false;
    std::atomic<bool> returned_{false};
    server::HttpServer http_;
    std::thread runner_;
};

TEST(ServerStop, StopsTakingConnectionsClosesTheIdleAndFinishesTheAnswersUnderWay) {
    server::HttpServer::Limits limits;
    limits.drainTime = 10min;  // only the end of the answer under way lets it return
    HeldAnswer server(limits);
    OpenConnection idle(server.port());
    HttpReply reply;
    std::thread client([&] { reply = get(server.port(), "/"); });
    ASSERT_TRUE(server.waitEntered()) << "the request never reached the handler";

    server.http().stop();
    EXPECT_TRUE(eventually([&] { return !accepts(server.port()); }));
    EXPECT_TRUE(idle.closedWithin(60s));
    EXPECT_FALSE(server.returned());

    server.release();
    client.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "xxxxx");
    EXPECT_EQ(reply.header("connection"), "close");
    EXPECT_TRUE(eventually([&] { return server.returned(); }));
}

TEST(ServerStop, GivesUpOnAnAnswerNoOneReadsAfterTheDrainTime) {
    server::HttpServer::Limits limits;
    limits.drainTime = 100ms;
    limits.writeTimeout = std::chrono::seconds(3600);
    // More than the sockets on both sides hold, so the write waits for a reader.
    HeldAnswer server(limits, 64 << 20);
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket socket(ioc);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    boost::asio::write(
        socket, boost::asio::buffer(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
    server.release();
    ASSERT_TRUE(server.waitEntered()) << "the request never reached the handler";
    server.http().stop();
    EXPECT_TRUE(eventually([&] { return server.returned(); }));
}

// The total of a results page.
int resultCount(const std::string& page) {
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("تعداد کل نتايج <font[^>]*>([0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

std::string encoded(const std::string& phrase) {
    return text::percentEncode(phrase);
}

// The page_content cell of a results page without the search parameters its links carry.
std::string resultsCell(const std::string& page, const std::string& phrase) {
    return text::replaceAll(servedCell(page, "page_content"),
                            "?phrase=" + encoded(phrase) + "?scope=-1", "");
}

TEST(ServerLife, ADamagedIndexIsAnsweredByScanningAndBuiltAgainAside) {
    server::Site::Options options;
    options.checkEvery = 20ms;
    TestServer server(options);
    server::LiveCollection& collection = server.site().collection();
    ASSERT_TRUE(collection.current()->indexed());
    const fs::path index = collection.current()->renderer().indexFile();
    const std::vector<std::string> phrases = {"شماره", "پرسش", "زمان"};
    std::vector<std::map<std::string, std::string>> expected;
    for (const std::string& p : phrases) expected.push_back(renderedCells(server, {"--search", p}));

    // Every byte changed in place, as a bad disk would; the connections hold the file open.
    const auto size = fs::file_size(index);
    {
        std::fstream f(index, std::ios::in | std::ios::out | std::ios::binary);
        f.write(std::string(size, '\x5a').data(), static_cast<std::streamsize>(size));
    }
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        SCOPED_TRACE(phrases[i]);
        const HttpReply reply = get(server.port(), "/?phrase=" + encoded(phrases[i]));
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(resultsCell(reply.body, phrases[i]), expected[i].at("page_content"));
        if (i == 0) {
            EXPECT_GT(resultCount(reply.body), 0);
        }
    }
    // The index is built again aside and taken once whole.
    EXPECT_TRUE(eventually([&] { return collection.current()->indexed(); }));
    EXPECT_EQ(collection.current()->renderer().indexFile(), index);
    const HttpReply again = get(server.port(), "/?phrase=" + encoded(phrases[0]) + "&exact=1");
    EXPECT_EQ(again.status, 200);
    EXPECT_GT(resultCount(again.body), 0);
}

// Forty questions under one subject, none with the word that comes later.
fs::path smallCollection(const fs::path& into) {
    std::string inserts = "INSERT INTO groups VALUES (1, 0, 'نخست', 1, 0, 40);";
    for (int i = 1; i <= 40; ++i) {
        inserts += "INSERT INTO qa VALUES (" + std::to_string(i) + ", 1, 'پرسش " +
                   std::to_string(i) + "', 'متن', 'پاسخ ساده');";
    }
    return makeCollection(into, inserts);
}

TEST(ServerLife, ACollectionChangedInPlaceIsServedAgainOnceItsPagesAreReady) {
    server::Site::Options options;
    options.checkEvery = 20ms;
    TestServer server(options, {}, smallCollection);
    const std::string word = "کهکشان";
    const std::string target = "/?phrase=" + encoded(word);
    HttpReply before = get(server.port(), target);
    ASSERT_EQ(before.status, 200);
    EXPECT_EQ(resultCount(before.body), 0);
    const std::string oldTag = before.header("etag");
    EXPECT_EQ(get(server.port(), "/").body.find("تازه"), std::string::npos);

    {
        db::SqliteHandle db =
            db::openSqlite((server.data() / "collection.sqlite").string(), SQLITE_OPEN_READWRITE);
        std::string edit = "BEGIN; INSERT INTO groups VALUES (2, 0, 'تازه', 2, 0, 50);";
        for (int i = 41; i <= 90; ++i) {
            edit += "INSERT INTO qa VALUES (" + std::to_string(i) +
                    ", 2, 'پرسش تازه', 'متن', 'پاسخ با " + word + "');";
        }
        db::execute(db.get(), edit + "COMMIT;");
    }
    // Every reader gets a whole page meanwhile, the old one until the new one is ready.
    bool allWhole = true;
    HttpReply after;
    EXPECT_TRUE(eventually([&] {
        after = get(server.port(), target);
        allWhole = allWhole && after.status == 200;
        return resultCount(after.body) == 50;
    }));
    EXPECT_TRUE(allWhole);
    EXPECT_TRUE(server.site().collection().current()->indexed());
    EXPECT_NE(after.header("etag"), oldTag);
    // The menu and the scope list know the new subject.
    const HttpReply home = get(server.port(), "/");
    std::smatch script;
    ASSERT_TRUE(std::regex_search(home.body, script, std::regex("/zarvel/menu-[0-9a-f]+\\.js")));
    EXPECT_NE(get(server.port(), script[0]).body.find("aI(\"text=تازه"), std::string::npos);
    EXPECT_NE(home.body.find("<option value=\"2\">تازه</option>"), std::string::npos);
    EXPECT_EQ(get(server.port(), "/", "If-None-Match: " + oldTag + "\r\n").status, 200);
}

// Ready while pages can be answered; not while the collection's own file is damaged, until it
// is replaced.
TEST(ServerLife, HealthSaysWhetherThePagesCanBeAnswered) {
    server::Site::Options options;
    options.checkEvery = 20ms;
    TestServer server(options, {}, smallCollection);
    EXPECT_EQ(get(server.port(), "/healthz").status, 200);
    const fs::path file = server.data() / "collection.sqlite";
    const std::string whole = readFile(file);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.write(std::string(whole.size(), '\x5a').data(),
                static_cast<std::streamsize>(whole.size()));
    }
    EXPECT_TRUE(eventually([&] { return get(server.port(), "/?id=1").status >= 500; }));
    const HttpReply down = get(server.port(), "/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.header("retry-after"), "5");
    EXPECT_EQ(down.header("cache-control"), "no-store");

    writeFile(file, whole);
    EXPECT_TRUE(eventually([&] { return get(server.port(), "/healthz").status == 200; }));
    EXPECT_EQ(get(server.port(), "/?id=1").status, 200);
}

}  // namespace
}  // namespace zarvel::testing
