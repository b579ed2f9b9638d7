// Several collections on one server: the page that lists them, and the files a browser or a
// crawler asks for at the top of the site rather than in a collection.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/library.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_support.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

class TwoCollections {
public:
    explicit TwoCollections(const std::string& base) {
        std::vector<server::Library::Collection> collections;
        for (const std::string name : {"one", "two"}) {
            const fs::path data = copySample(tmp_.path() / name);
            if (name == "two") {
                writeFile(data / "settings.ini",
                          readFile(data / "settings.ini") + "title=Q&A \"<b>دوم</b>\"\n");
            }
            server::Library::Collection c;
            c.name = name;
            c.reader.dataFolder = data;
            c.reader.cacheFolder = tmp_.path() / "cache";
            c.reader.startPageFolder = tmp_.path() / ("pages-" + name);
            c.reader.buildSearchIndex = false;
            collections.push_back(std::move(c));
        }
        server::Site::Options options;
        options.paths = server::WebPaths(base);
        library_ = std::make_unique<server::Library>(collections, options);
    }

    server::HttpResponse get(const std::string& target) {
        server::HttpRequest request;
        request.target = target;
        request.host = "127.0.0.1";
        auto answer = std::make_shared<std::promise<server::HttpResponse>>();
        std::future<server::HttpResponse> answered = answer->get_future();
        library_->handle(request, [answer](server::HttpResponse r) { answer->set_value(r); });
        if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "no answer for " << target;
            return {};
        }
        return answered.get();
    }

private:
    TempFolder tmp_;
    std::unique_ptr<server::Library> library_;
};

std::string headerOf(const server::HttpResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers) {
        if (n == name) return v;
    }
    return {};
}

TEST(WebLibrary, ThePageOfTheCollectionsAndTheFilesAtTheTopOfTheSite) {
    for (const std::string base : {"/", "/qa/"}) {
        SCOPED_TRACE(base);
        TwoCollections served(base);

        // A page a phone shows as it is, each collection a row of a finger's height.
        const server::HttpResponse page = served.get(base);
        EXPECT_EQ(page.status, 200);
        const std::string& h = page.body;
        EXPECT_TRUE(h.starts_with("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">"));
        EXPECT_TRUE(contains(h, "<meta name=\"viewport\" content=\"width=device-width"));
        EXPECT_TRUE(contains(
            h,
            "<meta name=\"description\" content=\"مجموعه‌هاي پرسش و پاسخ: "
            "Velmora، Q&amp;A &quot;&lt;b&gt;دوم&lt;/b&gt;&quot;\">"));
        EXPECT_TRUE(contains(h, "<link rel=\"icon\" href=\"" + base + "favicon.ico\">"));
        EXPECT_TRUE(contains(h, "min-height: 48px"));
        EXPECT_TRUE(contains(h, "<li><a href=\"" + base + "one/\">Velmora</a> (110 سوال)</li>"));
        EXPECT_TRUE(contains(
            h, "<li><a href=\"" + base + "two/\">Q&amp;A &quot;&lt;b&gt;دوم&lt;/b&gt;&quot;</a>"));
        EXPECT_FALSE(contains(h, "<b>دوم"));

        // Where a crawler and a browser look for them, the same files as a collection's.
        for (const std::string file : {"robots.txt", "favicon.ico"}) {
            SCOPED_TRACE(file);
            const server::HttpResponse top = served.get(base + file);
            EXPECT_EQ(top.status, 200);
            const server::HttpResponse own = served.get(base + "one/" + file);
            EXPECT_EQ(top.body, own.body);
            EXPECT_EQ(top.contentType, own.contentType);
            EXPECT_EQ(headerOf(top, "ETag"), headerOf(own, "ETag"));
        }
        const server::HttpResponse health = served.get(base + "healthz");
        EXPECT_EQ(health.status, 200);
        EXPECT_EQ(health.body, "ok\n");

        EXPECT_EQ(served.get(base + "three/").status, 404);
        EXPECT_EQ(served.get(base + "robots.txt/x").status, 404);
    }
}

}  // namespace
}  // namespace zarvel::testing
