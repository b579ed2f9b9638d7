#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/fill_cycle.h"
#include "content/content_builder.h"
#include "content/page_address.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::browser {
namespace {

class FillCycle : public ::testing::Test {
protected:
    FillCycle()
        : builder_(sample_.reader().database(), sample_.reader().schema(),
                   sample_.reader().settings(), sample_.state()) {}

    void fill(content::PageDocument& page, const std::string& box, bool search) {
        sample_.state().searchMode = search;
        insertHtml(sample_.state(), builder_, {box, false}, sample_.reader().settings(), page);
        sample_.state().searchMode = false;
    }

    testing::SampleReader sample_;
    content::ContentBuilder builder_;
};

TEST_F(FillCycle, TheStartPageIsTheLatestQuestions) {
    auto page = testing::shownPage(sample_.reader(), "");
    sample_.state().currentId = 77;
    fill(page, "", false);
    EXPECT_EQ(sample_.state().currentId, 0);
    EXPECT_NE(page.innerHtml("page_content").find("آخرين سوالات"), std::string::npos);
    EXPECT_EQ(sample_.state().historyUrls, std::vector<std::string>{page.address()});
}

TEST_F(FillCycle, TheCreditsFollowASearchForExactlyTheTriggerWord) {
    const std::string credits = authorCredits(sample_.reader().settings());
    const std::vector<std::pair<std::string, bool>> cases = {
        {"tavel_norin", true},  {" tavel_norin", false}, {"tavel_norin ", false},
        {"TAVEL_NORIN", false}, {"Tavel_norin", false},  {"tavel_nori", false},
    };
    for (const auto& [box, shown] : cases) {
        auto page = testing::shownPage(sample_.reader(), "?id=17");
        fill(page, box, true);
        EXPECT_EQ(sample_.state().currentId, -1);
        const std::string html = page.innerHtml("page_content");
        EXPECT_EQ(html.ends_with(credits), shown) << box;
        EXPECT_NE(html.find("جستجوي عبارت"), std::string::npos) << box;  // the search ran
    }
    // Never on a page filled after a load.
    auto page = testing::shownPage(sample_.reader(), "");
    fill(page, "tavel_norin", false);
    EXPECT_EQ(page.innerHtml("page_content").find(credits), std::string::npos);
}

TEST(AuthorCredits, ThreeCentredLines) {
    ReaderSettings settings;
    settings.creditText = "ساخته <گروه> & دوستان";
    settings.creditEmail = "team@zarvel.example";
    settings.creditSite = "https://zarvel.example/about?x=1";
    EXPECT_EQ(authorCredits(settings),
              "<br><center><font class=\"h4\">ساخته &lt;گروه&gt; &amp; دوستان</font></center>"
              "<br><center><font class=\"h4\"><a href=\"mailto:team@zarvel.example\">"
              "team@zarvel.example</a></font></center>"
              "<br><center><font class=\"h4\"><a href=\"https://zarvel.example/about?x=1\">"
              "zarvel.example</a></font></center>");
}

TEST_F(FillCycle, APageWithoutTheCellStillRecordsItsAddress) {
    MemoryDocument page("<html><body><td id=\"google\"></td></body></html>",
                        sample_.reader().startPageAddress() + "?id=17");
    fill(page, "", false);
    EXPECT_EQ(sample_.state().historyUrls, std::vector<std::string>{page.address()});
    EXPECT_EQ(sample_.state().historyIndex, 0);
    EXPECT_NE(page.innerHtml("google"), "");  // the strip was still built
}

TEST_F(FillCycle, AFailedFillRecordsNothing) {
    auto page = testing::shownPage(sample_.reader(), "?id=17?page=two");
    EXPECT_THROW(fill(page, "", false), content::BadAddress);
    EXPECT_TRUE(sample_.state().historyUrls.empty());
    EXPECT_EQ(page.innerHtml("page_content"), "");
}

TEST_F(FillCycle, TheTimersFillStartsTheTrailAfresh) {
    auto page = testing::shownPage(sample_.reader(), "?id=12");
    sample_.state().breadcrumb = "left over";
    sample_.reader().fillAfterLoad(page, {});
    EXPECT_EQ(page.innerHtml("page_content").find("left over"), std::string::npos);
    EXPECT_EQ(sample_.state().breadcrumb.find("left over"), std::string::npos);
}

}  // namespace
}  // namespace zarvel::browser
