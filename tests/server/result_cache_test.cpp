#include <gtest/gtest.h>

#include "server/result_cache.h"
#include "server/web_query.h"

namespace zarvel::server {
namespace {

TEST(ResultCache, KeepsRecentPagesWithinItsBudget) {
    const auto page = [](std::size_t bytes, char c) {
        return std::make_shared<const MadePage>(MadePage{std::string(bytes, c), true});
    };
    ResultCache cache(1400);  // room for two
    cache.put("one", page(400, 'a'));
    cache.put("two", page(400, 'b'));
    ASSERT_NE(cache.find("one"), nullptr);  // now the most recent
    cache.put("three", page(400, 'c'));
    EXPECT_NE(cache.find("one"), nullptr);
    EXPECT_EQ(cache.find("two"), nullptr);
    EXPECT_EQ(cache.find("three")->html, std::string(400, 'c'));
    cache.put("huge", page(2000, 'd'));  // larger than the budget: not kept
    EXPECT_EQ(cache.find("huge"), nullptr);
    EXPECT_NE(cache.find("three"), nullptr);
}

TEST(ResultCache, CountsThePagesWithTheRoomTheirTextHolds) {
    ResultCache cache(1000);
    const auto roomy = [] {
        std::string html(100, 'a');
        html.reserve(600);  // as a page built by appending may be
        return std::make_shared<const MadePage>(MadePage{std::move(html), true});
    };
    cache.put("one", roomy());
    cache.put("two", roomy());
    EXPECT_EQ(cache.find("one"), nullptr);
    EXPECT_NE(cache.find("two"), nullptr);
}

TEST(ResultCache, KeysTellApartEverythingTheCellsDependOn) {
    const auto key = [](const char* target) { return cacheKey(parseWebQuery(target)); };
    EXPECT_EQ(key("/?phrase=ab&scope=3"), key("/?phrase=ab?scope=3"));
    EXPECT_NE(key("/?phrase=ab&scope=3"), key("/?phrase=ab&scope=4"));
    EXPECT_NE(key("/?phrase=ab"), key("/?phrase=ab&exact=1"));
    EXPECT_NE(key("/?phrase=ab"), key("/?phrase=abc"));
    EXPECT_NE(key("/?id=-1?page=2?phrase=ab"), key("/?id=-1?page=3?phrase=ab"));
    EXPECT_NE(key("/?phrase=ab%0A3%0A0&scope=-1"), key("/?phrase=ab&scope=3"));
}

}  // namespace
}  // namespace zarvel::server
