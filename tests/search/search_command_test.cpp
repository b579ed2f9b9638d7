#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "search/search_command.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::search {
namespace {

TEST(IsSearchablePhrase, CountsCharactersOnceTheEndsAreTrimmed) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"ab", true}, {"  ab \t", true}, {"a b", true},   {"آب", true},   {" آب\r\n", true},
        {"a", false}, {" a ", false},    {"آ", false},    {" ی ", false}, {"😀", false},
        {"", false},  {"     ", false},  {"\t\n", false}, {"یک", true},   {"a😀", true},
    };
    for (const auto& [box, searchable] : cases)
        EXPECT_EQ(isSearchablePhrase(box), searchable) << box;
}

class SearchCommand : public ::testing::Test {
protected:
    SearchCommand() : page_(sample_.fill("?id=17?page=2")) {}

    // The command as its callers run it: set up, then the fill while the flag lives.
    void run(std::int32_t scope, const std::function<void()>& fill) {
        const SearchFlag searching =
            startSearch(sample_.reader().database(), sample_.reader().schema(),
                        sample_.state().fill(), sample_.state().search(), page_, scope);
        fill();
    }

    testing::SampleReader sample_;
    browser::MemoryDocument page_;
};

TEST_F(SearchCommand, ResetsThePagingCollectsTheScopeAndFlagsTheFill) {
    ViewerState& s = sample_.state();
    ASSERT_NE(page_.innerHtml("google"), "");
    s.scopeIds = "old";
    bool filled = false;
    run(30, [&] {
        filled = true;
        EXPECT_TRUE(s.searchMode);
        EXPECT_EQ(s.currentPage, 1);
        EXPECT_EQ(s.pageCount, 1);
        EXPECT_EQ(s.recordCount, 0);
        EXPECT_EQ(s.scopeIds, "30,31,32,33");
        EXPECT_EQ(page_.innerHtml("google"), "");
        EXPECT_EQ(page_.scrolls(), 1);
    });
    EXPECT_TRUE(filled);
    EXPECT_FALSE(s.searchMode);
    EXPECT_EQ(s.scopeIds, "30,31,32,33");  // kept for the later pages of the results
}

TEST_F(SearchCommand, TheFlagIsClearedWhenTheFillFails) {
    EXPECT_THROW(run(-1, [] { throw Failure("the fill failed"); }), Failure);
    EXPECT_FALSE(sample_.state().searchMode);
    EXPECT_EQ(sample_.state().scopeIds, "-1");
}

TEST_F(SearchCommand, AShortPhraseChangesNothing) {
    ViewerState& s = sample_.state();
    s.scopeIds = "30,31,32,33";
    const ViewerState before = s;
    const std::string content = page_.innerHtml("page_content");
    const std::string strip = page_.innerHtml("google");
    for (const char* box : {"a", "  ", "", " آ "}) {
        EXPECT_FALSE(sample_.reader().search(page_, {box, false}, -1)) << box;
        EXPECT_EQ(page_.innerHtml("page_content"), content);
        EXPECT_EQ(page_.innerHtml("google"), strip);
        EXPECT_EQ(page_.scrolls(), 0);
        EXPECT_EQ(s.scopeIds, before.scopeIds);
        EXPECT_EQ(s.currentPage, before.currentPage);
        EXPECT_EQ(s.pageCount, before.pageCount);
        EXPECT_EQ(s.recordCount, before.recordCount);
        EXPECT_EQ(s.historyUrls, before.historyUrls);
        EXPECT_FALSE(s.searchMode);
    }
}

TEST_F(SearchCommand, TwiceTheSameGivesTheSameFirstPageScrolledToTheTop) {
    ASSERT_TRUE(sample_.reader().search(page_, {"زمان", false}, -1));
    const std::string first = page_.innerHtml("page_content");
    ASSERT_TRUE(sample_.reader().search(page_, {"زمان", false}, -1));
    EXPECT_EQ(page_.innerHtml("page_content"), first);
    EXPECT_EQ(page_.scrolls(), 2);
    EXPECT_EQ(sample_.state().currentId, -1);
}

TEST_F(SearchCommand, APendingFillAfterTheSearchReplacesTheResults) {
    // A page has loaded and its fill is still waiting when the search runs.
    page_ = testing::shownPage(sample_.reader(), "?id=30");
    ASSERT_TRUE(sample_.reader().search(page_, {"زمان", false}, -1));
    EXPECT_NE(page_.innerHtml("page_content").find("جستجوي عبارت"), std::string::npos);
    sample_.reader().fillAfterLoad(page_, {"زمان", false});
    EXPECT_EQ(page_.innerHtml("page_content").find("جستجوي عبارت"), std::string::npos);
    EXPECT_EQ(sample_.state().currentId, 30);
}

}  // namespace
}  // namespace zarvel::search
