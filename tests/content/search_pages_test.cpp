/*
 * Checks what a search puts on the page. The search command rewrites the shown page in place,
 * while later result pages are filled from an address whose subject id is -1. The two share the
 * viewer state: the scope set by the last command stays in force, but the phrase is taken from the
 * box handed over with the fill. Expected pages are built by the fixture and compared whole, or
 * searched for one telling fragment where the rest does not matter.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/content/sample_pages.h"

// Search results pages of the sample collection.
namespace zarvel::content {
namespace {

using pieces::mark;

class SearchPages : public SamplePages {
protected:
    // Runs the search command on the shown page, as the search button does.
    void search(browser::MemoryDocument& page, const SearchBox& box, std::int32_t scope = -1) {
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, so a
        // failed search is followed by failures on the page as well.
        ASSERT_TRUE(sample_.reader().search(page, box, scope));
    }
    std::string results(const std::string& phrase, int count, int pageNo, int pages,
                        const std::string& body) {
        return frame(pieces::searchHeader(phrase, count, pageNo, pages), body);
    }
};

TEST_F(SearchPages, AllSubjectsFirstPage) {
    auto page = sample_.fill("?id=17?page=2");  // a page with a strip of its own
    search(page, {"حافظه", false});
    // Only hits in the title are marked. The second and third titles do not hold the phrase and
    // are listed plain, because a question also matches on its other text.
    std::string rows =
        pieces::listRow(1, 15, 1001,
                        "تفاوت " + mark("حافظه") + " رم و " + mark("حافظه") + " پنهان چیست؟",
                        "?backPage=1") +
        pieces::listRow(2, 14, 1002,
                        "پردازنده چند هسته‌ای چگونه کار می‌کند؟",
                        "?backPage=1") +
        pieces::listRow(3, 20, 1062, "اشاره‌گر در سی پلاس پلاس",
                        "?backPage=1");
    // Three rows are already there, so 17 more fill the page of 20, and n = 17 becomes row 20. The
    // 48 matches make three pages: 20, 20 and 8.
    for (int n = 1; n <= 17; ++n) {
        rows += pieces::listRow(n + 3, 17, kProgrammingIds[static_cast<std::size_t>(n - 1)],
                                programmingTitle(n), "?backPage=1");
    }
    EXPECT_EQ(page.innerHtml("page_content"), results("حافظه", 48, 1, 3, grid({}) + rows));
    // The strip of subject 17 must be gone: its place is taken by one for the id -1, which stands
    // for the search results.
    EXPECT_EQ(page.innerHtml("google"), strip(-1, 1, 3, 1, 3));
    EXPECT_EQ(s().currentId, -1);
    EXPECT_EQ(s().scopeIds, "-1");
    EXPECT_FALSE(s().searchMode);
    // The command does not navigate: the shown address stays.
    EXPECT_EQ(page.address(), sample_.reader().startPageAddress() + "?id=17?page=2");
}

TEST_F(SearchPages, ExactSearchFindsThePhraseOnlyBetweenSpaces) {
    auto page = sample_.fill("");
    search(page, {"رم", false});
    // Without the exact option the phrase also counts inside a longer word, as in rows 3 and 4.
    // Rows 2 and 5 have no mark, since their match is not in the title.
    const std::string loose =
        pieces::listRow(1, 15, 1001, "تفاوت حافظه " + mark("رم") + " و حافظه پنهان چیست؟",
                        "?backPage=1") +
        pieces::listRow(2, 16, 1016, "سیستم عامل چیست؟", "?backPage=1") +
        pieces::listRow(3, 41, 1022, "طرز تهیه قو" + mark("رم") + "ه‌سبزی", "?backPage=1") +
        pieces::listRow(4, 12, 1076,
                        "ن" + mark("رم") + "‌افزار \"آزاد\" چیست؟ C:\\Program",
                        "?backPage=1") +
        pieces::listRow(5, 103, 1384, "قانون دوم نیوتن", "?backPage=1");
    EXPECT_EQ(page.innerHtml("page_content"), results("رم", 5, 1, 1, grid({}) + loose));

    search(page, {" رم ", true});
    // The spaces belong to the phrase: they show in the header and lie inside the mark, so the
    // title around it has none of its own there. Of the five loose matches one is left.
    EXPECT_EQ(
        page.innerHtml("page_content"),
        results(" رم ", 1, 1, 1,
                grid({}) + pieces::listRow(1, 15, 1001,
                                           "تفاوت حافظه" + mark(" رم ") + "و حافظه پنهان چیست؟",
                                           "?backPage=1")));
    // Results that fit on one page get no strip at all, not a strip with a single page.
    EXPECT_EQ(page.innerHtml("google"), "");
}

TEST_F(SearchPages, AScopeLimitsTheResultsToASubtree) {
    struct Case {
        std::int32_t scope;
        std::string scopeIds;
        std::vector<int> questions;
    };
    // The id list is compared as one string, so its order counts: the scope itself comes first,
    // and for 10 the subjects 14 and 15 stand ahead of 12. A search over everything keeps the
    // plain "-1" and is not spelled out as a list.
    const std::vector<Case> cases = {
        {-1, "-1", {1030, 1049, 1051, 1069}},
        {30, "30,31,32,33", {1069}},
        {60, "60,61,62", {1049}},
        {10, "10,11,14,15,12,16,17,18,19,20,21,22,13", {}},
    };
    for (const Case& c : cases) {
        auto page = sample_.fill("");
        search(page, {"زمان", false}, c.scope);
        EXPECT_EQ(s().scopeIds, c.scopeIds) << c.scope;
        // The count also rules out extra matches, which the loop below cannot see. For scope 10 it
        // is the whole check, as there are no ids to look for.
        EXPECT_EQ(s().recordCount, static_cast<int>(c.questions.size())) << c.scope;
        const std::string html = page.innerHtml("page_content");
        for (const int id : c.questions) {
            // The closing quote ends the address. Without it, a link back to page 10 would pass
            // for one to page 1.
            EXPECT_NE(html.find("?showId=" + std::to_string(id) + "?backPage=1\""),
                      std::string::npos)
                << c.scope << " " << id;
        }
    }
}

TEST_F(SearchPages, LaterPagesComeThroughTheStripWithTheBoxAsItIsThen) {
    auto page = sample_.fill("");
    search(page, {"پرسش شماره", false});
    EXPECT_EQ(page.innerHtml("google"), strip(-1, 1, 3, 1, 3));

    page = sample_.fill("?id=-1?page=2", {"پرسش شماره", false});
    // With 45 matches at 20 to a page, the second page runs from row 21 to row 40, and its links
    // lead back to page 2.
    EXPECT_EQ(
        page.innerHtml("page_content"),
        results("پرسش شماره", 45, 2, 3, grid({}) + programmingRows(21, 40, "?backPage=2", true)));
    EXPECT_EQ(page.innerHtml("google"), strip(-1, 2, 3, 1, 3));

    // The box edited without a new search: the new text, within the old scope.
    search(page, {"حافظه", false}, 60);
    page = sample_.fill("?id=-1?page=1", {"زمان", false});
    EXPECT_EQ(s().scopeIds, "60,61,62");
    // Over all subjects this phrase has four matches, and below 60 it has one. A count of 1
    // therefore shows that the new phrase and the old scope were used together.
    EXPECT_EQ(s().recordCount, 1);
    EXPECT_NE(page.innerHtml("page_content").find("?id=62?showId=1049?backPage=1\""),
              std::string::npos);
}

TEST_F(SearchPages, AnEmptyBoxOnALaterPageMatchesEveryQuestion) {
    // The phrase is empty, which every text holds; exact, it is two spaces.
    auto page = sample_.fill("");
    search(page, {"حافظه", false});
    page = sample_.fill("?id=-1?page=6", {"", false});
    // At 20 to a page, 110 questions need six pages, and the sixth starts at row 101, the number
    // looked for next.
    EXPECT_EQ(s().recordCount, 110);
    EXPECT_NE(page.innerHtml("page_content").find(">101 - <"), std::string::npos);
    page = sample_.fill("?id=-1?page=1", {"", true});
    EXPECT_EQ(s().recordCount, 0);
}

TEST_F(SearchPages, NoMatch) {
    auto page = sample_.fill("?id=31");
    search(page, {"ناموجود", false});
    // Without matches the page number is still 1 while the number of pages is 0. One fixed row
    // stands where the list would be, and nothing of subject 31 remains.
    EXPECT_EQ(page.innerHtml("page_content"),
              results("ناموجود", 0, 1, 0, grid({}) + pieces::kNoQuestionRow));
    EXPECT_EQ(page.innerHtml("google"), "");
}

TEST_F(SearchPages, StartedWhileAQuestionIsShown) {
    auto page = sample_.fill("?id=15?showId=1001?backPage=3");
    search(page, {"رم", false});
    const std::string html = page.innerHtml("page_content");
    // List rows, no grid and no answers; the back link of the address stays.
    EXPECT_EQ(html.find(pieces::kGridOpen), std::string::npos);
    EXPECT_EQ(html.find("class=\"Answer\""), std::string::npos);
    EXPECT_NE(html.find(pieces::searchHeader("رم", 5, 1, 1) + "</td>"), std::string::npos);
    // Two page numbers meet here: the back link keeps the 3 from the address, while the new rows
    // carry backPage=1, the results page they stand on.
    EXPECT_NE(
        html.find("<table border=0><tr><td>" + pieces::backLink("3") +
                  pieces::listRow(1, 15, 1001, "تفاوت حافظه " + mark("رم") + " و حافظه پنهان چیست؟",
                                  "?backPage=1")),
        std::string::npos);
}

TEST_F(SearchPages, MatchingFoldsYehKafAndLatinCaseAndTakesWildcardsAsText) {
    auto page = sample_.fill("");
    // A Persian yeh in the box finds the Arabic one, and the marking wraps the stored text.
    search(page, {"تخت جمشید", false});
    EXPECT_EQ(s().recordCount, 1);
    EXPECT_NE(page.innerHtml("page_content")
                  .find(pieces::listRow(1, 71, 1030, mark("تخت جمشيد") + " را چه کسي ساخت؟",
                                        "?backPage=1")),
              std::string::npos);

    search(page, {"كتاب", false});  // Arabic kaf
    EXPECT_EQ(s().recordCount, 6);

    search(page, {"PYTHON", false});
    EXPECT_EQ(s().recordCount, 1);
    EXPECT_NE(page.innerHtml("page_content").find("?showId=1059?"), std::string::npos);

    // In an SQL LIKE pattern these characters would match almost any text. Finding nothing shows
    // that they are compared as plain characters.
    for (const char* wildcards : {"%%", "_%", "%_%"}) {
        search(page, {wildcards, false});
        EXPECT_EQ(s().recordCount, 0) << wildcards;
    }

    // The question whose text is Null is still found by its title.
    search(page, {"سیستم عامل", false});
    EXPECT_EQ(s().recordCount, 1);
}

TEST_F(SearchPages, ThePhraseIsShownAsText) {
    auto page = sample_.fill("");
    search(page, {"<b>رم", false});
    // The header must show the tag as it was typed, so its brackets arrive escaped. Nothing
    // matches, although the same word without the tag has five matches.
    EXPECT_NE(page.innerHtml("page_content").find(pieces::searchHeader("&lt;b&gt;رم", 0, 1, 0)),
              std::string::npos);
}

}  // namespace
}  // namespace zarvel::content
