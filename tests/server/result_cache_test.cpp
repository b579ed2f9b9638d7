#include <gtest/gtest.h>

#include "server/result_cache.h"
#include "server/web_query.h"

namespace zarvel::server {
namespace {

TEST(ResultCache, KeepsRecentSearchesWithinItsBudget) {
    const PageCells big{std::string(400, 'a'), "strip", {}};
    ResultCache cache(1000);  // room for two
    cache.put("one", big);
    cache.put("two", big);
    ASSERT_TRUE(cache.find("one").has_value());  // now the most recent
    cache.put("three", big);
    EXPECT_TRUE(cache.find("one").has_value());
    EXPECT_FALSE(cache.find("two").has_value());
    EXPECT_EQ(cache.find("three")->google, "strip");
    cache.put("huge", {std::string(2000, 'b'), {}, {}});  // larger than the budget: not kept
    EXPECT_FALSE(cache.find("huge").has_value());
    EXPECT_TRUE(cache.find("three").has_value());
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
