#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/fill_cycle.h"
#include "content/content_builder.h"
#include "content/page_address.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::browser {
namespace {

// A shown page that takes the content at once but answers only when told, as a browser's page
// answers a script after the call has returned.
class SlowPage : public content::PageDocument {
public:
    explicit SlowPage(MemoryDocument page) : page_(std::move(page)) {}
    std::string address() const override { return page_.address(); }
    void setAddress(std::string address) { page_.setAddress(std::move(address)); }
    void scrollToOrigin() override { page_.scrollToOrigin(); }
    void setInnerHtml(std::string_view id, std::string html, Done done) override {
        page_.setInnerHtml(id, std::move(html), [this, done = std::move(done)](bool found) {
            held_.push_back([done, found] {
                if (done) done(found);
            });
        });
    }
    void answer() {
        const std::vector<std::function<void()>> held = std::move(held_);
        held_.clear();
        for (const auto& a : held) a();
    }
    std::string innerHtml(std::string_view id) const { return page_.innerHtml(id); }

private:
    MemoryDocument page_;
    std::vector<std::function<void()>> held_;
};

class FillCycle : public ::testing::Test {
protected:
    FillCycle()
        : builder_(sample_.reader().database(), sample_.reader().schema(),
                   sample_.reader().settings(), sample_.state(), sample_.state().fill()) {}

    void fill(content::PageDocument& page, const std::string& box, bool search) {
        sample_.state().searchMode = search;
        ViewerState& s = sample_.state();
        insertHtml(content::readPageParameters(page.address()), s.search(), s.fill(), s.history(),
                   builder_, {box, false}, sample_.reader().settings(), page);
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

// The fill of a page belongs to its load: once another load has begun, the old fill's answer
// records nothing, for the timer's fill and the search's alike.
TEST_F(FillCycle, ALoadBegunBeforeThePageAnswersCallsTheFillOff) {
    engine::Reader& reader = sample_.reader();
    SlowPage page(testing::shownPage(reader, "?id=10"));
    reader.fillAfterLoad(page, {});
    EXPECT_NE(page.innerHtml("page_content"), "");
    reader.loadStarted();
    page.setAddress(reader.startPageAddress() + "?id=12");
    page.answer();
    EXPECT_TRUE(sample_.state().historyUrls.empty());

    ASSERT_TRUE(reader.search(page, {"زمان", false}, -1));
    reader.loadStarted();
    page.answer();
    EXPECT_TRUE(sample_.state().historyUrls.empty());

    reader.fillAfterLoad(page, {});
    page.answer();
    EXPECT_EQ(sample_.state().historyUrls, std::vector<std::string>{page.address()});
    EXPECT_EQ(sample_.state().historyIndex, 0);
}

TEST(FirstFilled, CalledOnceTheFirstPageIsInAndRecorded) {
    testing::TempFolder work;
    engine::Reader::Options options;
    options.dataFolder = testing::copySample(work.path());
    options.cacheFolder = work.path() / "cache";
    options.startPageFolder = work.path() / "pages";
    int calls = 0;
    std::size_t entriesThen = 0;
    engine::Reader* made = nullptr;
    options.firstFilled = [&] {
        ++calls;
        entriesThen = made->state().historyUrls.size();
    };
    engine::Reader reader(options);
    made = &reader;
    reader.activate();
    reader.showBaseContent();

    SlowPage page(testing::shownPage(reader, ""));
    reader.fillAfterLoad(page, {});
    reader.loadStarted();  // a fill called off is no first fill
    page.answer();
    EXPECT_EQ(calls, 0);
    reader.fillAfterLoad(page, {});
    EXPECT_EQ(calls, 0);  // the page has not answered yet
    page.answer();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(entriesThen, 1u);
    reader.fillAfterLoad(page, {});
    page.answer();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zarvel::browser
