/*
 * Fills pages of the sample collection from one address after another and compares the HTML of the
 * "page_content" and "google" cells with markup put together from shared pieces. The address
 * parameters decide whether the result is the home page, a subject, a letter or a single question.
 * Several tests also read the viewer state afterwards, since record count, page count and current
 * page are left there by the filling. Bad addresses are covered last: they must throw before
 * either cell or the history changes.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/page_address.h"
#include "tests/content/sample_pages.h"

namespace zarvel::content {
namespace {

TEST_F(SamplePages, TheHomePageListsTheTenNewestQuestions) {
    const auto page = sample_.fill("");
    const std::vector<std::tuple<int, int, std::string>> latest = {
        {103, 1384, "قانون دوم نیوتن"},     {32, 1383, "تمرین ورزشی شماره 19"},
        {32, 1376, "تمرین ورزشی شماره 18"}, {32, 1373, "تمرین ورزشی شماره 17"},
        {32, 1370, "تمرین ورزشی شماره 16"}, {32, 1369, "تمرین ورزشی شماره 15"},
        {32, 1366, "تمرین ورزشی شماره 14"}, {32, 1363, "تمرین ورزشی شماره 13"},
        {32, 1356, "تمرین ورزشی شماره 12"}, {32, 1349, "تمرین ورزشی شماره 11"},
    };
    // Rows are numbered by position in the list, not by question id: question 1384 is row 1 and
    // 1383 is row 2.
    std::string rows;
    int n = 0;
    for (const auto& [subject, id, title] : latest)
        rows += pieces::listRow(++n, subject, id, title);
    EXPECT_EQ(page.innerHtml("page_content"), frame(pieces::latestHeader(10, 1, 1), rows));
    // Ten questions make a single page, so no page strip is written.
    EXPECT_EQ(page.innerHtml("google"), "");
    EXPECT_EQ(s().currentId, 0);
    EXPECT_EQ(s().recordCount, 10);
    EXPECT_EQ(s().pageCount, 1);
    EXPECT_EQ(s().currentPage, 1);
}

TEST_F(SamplePages, SubjectPagesOfEachDepth) {
    struct Case {
        std::string parameters;
        std::vector<int> trail;
        std::vector<int> grid;  // in Persian order of their titles
        std::string rows;
    };
    // Subject 10 holds no questions of its own, so its page shows the grid of its subjects and
    // then the no-question row; questions of deeper subjects are not pulled up. Subject 200 has a
    // parent that yields no link, which leaves a trail of one.
    const std::vector<Case> cases = {
        {"?id=10", {10}, {13, 11, 12}, pieces::kNoQuestionRow},
        {"?id=12",
         {10, 12},
         {17, 16},
         pieces::listRow(1, 12, 1076, "نرم‌افزار \"آزاد\" چیست؟ C:\\Program")},
        {"?id=16",
         {10, 12, 16},
         {},
         pieces::listRow(1, 16, 1016, "سیستم عامل چیست؟") +
             pieces::listRow(2, 16, 1019, "چرا رایانه کند شده است؟")},
        {"?id=200",
         {200},
         {},
         pieces::listRow(1, 200, 1043, "پرسشی در موضوع بی‌والد")},
    };
    for (const Case& c : cases) {
        const auto page = sample_.fill(c.parameters);
        EXPECT_EQ(page.innerHtml("page_content"), frame(crumbs(c.trail), grid(c.grid) + c.rows))
            << c.parameters;
        EXPECT_EQ(page.innerHtml("google"), "") << c.parameters;
    }
}

// With 20 rows to a page, 45 questions give three pages, the last holding rows 41 to 45. The trail
// and the grid of sub-subjects are repeated on every page; just the rows and the strip change.
TEST_F(SamplePages, ASubjectWithFiveSubSubjectsAndFortyFiveQuestionsPageByPage) {
    // Persian order: پ before ج before س before گ, unlike the order of code points.
    const std::string subGrid = grid({18, 19, 21, 20, 22});
    const std::string head = crumbs({10, 12, 17});
    struct Case {
        std::string parameters;
        int page;
        std::string rows;
        std::string strip;
    };
    // A number past the end is kept, not pulled back to 3, and the strip follows it: page 7 shows
    // numbers from 7 - 5 = 2 to 3, while page 9 would start at 4, beyond the last page, so it
    // shows none. Numbers below 1 do become 1.
    const std::vector<Case> cases = {
        {"?id=17", 1, programmingRows(1, 20), strip(17, 1, 3, 1, 3)},
        {"?id=17?page=1", 1, programmingRows(1, 20), strip(17, 1, 3, 1, 3)},
        {"?id=17?page=2", 2, programmingRows(21, 40), strip(17, 2, 3, 1, 3)},
        {"?id=17?page=3", 3, programmingRows(41, 45), strip(17, 3, 3, 1, 3)},
        {"?id=17?page=4", 4, pieces::kNoQuestionRow, strip(17, 4, 3, 1, 3)},
        {"?id=17?page=7", 7, pieces::kNoQuestionRow, strip(17, 7, 3, 2, 3)},
        {"?id=17?page=9", 9, pieces::kNoQuestionRow, strip(17, 9, 3, 4, 3)},
        // Below 1, from an edited address: page 1.
        {"?id=17?page=0", 1, programmingRows(1, 20), strip(17, 1, 3, 1, 3)},
        {"?id=17?page=-3", 1, programmingRows(1, 20), strip(17, 1, 3, 1, 3)},
    };
    for (const Case& c : cases) {
        const auto page = sample_.fill(c.parameters);
        EXPECT_EQ(page.innerHtml("page_content"), frame(head, subGrid + c.rows)) << c.parameters;
        EXPECT_EQ(page.innerHtml("google"), c.strip) << c.parameters;
        // The counts describe the whole listing, so they stay at 45 and 3 even where the page
        // itself has no rows.
        EXPECT_EQ(s().recordCount, 45);
        EXPECT_EQ(s().pageCount, 3);
        EXPECT_EQ(s().currentPage, c.page) << c.parameters;
    }
}

// The boundary of the page size: exactly 20 questions must not produce a strip or an empty second
// page, and one more must produce both a strip and a second page.
TEST_F(SamplePages, TwentyQuestionsFitOnePageAndTwentyOneDoNot) {
    auto page = sample_.fill("?id=32");
    EXPECT_EQ(s().recordCount, 20);
    EXPECT_EQ(page.innerHtml("google"), "");

    const std::string twenty = page.innerHtml("page_content");
    EXPECT_NE(twenty.find(pieces::listRow(1, 32, 1069, "بهترین زمان ورزش کدام است؟") +
                          pieces::listRow(2, 32, 1303, "تمرین ورزشی شماره 1")),
              std::string::npos);
    // Row 20 directly followed by the closing table tags shows that nothing comes after it.
    EXPECT_NE(
        twenty.find(pieces::listRow(20, 32, 1383, "تمرین ورزشی شماره 19") + "</td></tr></table>"),
        std::string::npos);
    // This is the row number as it stands in the markup, so looking for 20 and 21 tells where the
    // listing stops.
    EXPECT_NE(twenty.find(">20 - <"), std::string::npos);
    EXPECT_EQ(twenty.find(">21 - <"), std::string::npos);

    page = sample_.fill("?id=31");
    EXPECT_EQ(s().recordCount, 21);
    EXPECT_EQ(page.innerHtml("google"), strip(31, 1, 2, 1, 2));
    // Question 21 exists but belongs to the second page, so the first one must end at row 20.
    EXPECT_EQ(page.innerHtml("page_content").find(">21 - <"), std::string::npos);

    // Numbering carries on across pages: the single row here is 21, not 1.
    page = sample_.fill("?id=31?page=2");
    EXPECT_EQ(
        page.innerHtml("page_content"),
        frame(crumbs({30, 31}), grid({}) + pieces::listRow(21, 31, 1302, "نکته تغذیه شماره 21")));
    EXPECT_EQ(page.innerHtml("google"), strip(31, 2, 2, 1, 2));
}

TEST_F(SamplePages, EveryLetterOfTheBar) {
    // The subjects whose title begins with each letter, in stored order. Letter 1 takes alef
    // with madda too, 25 both kafs, 32 both yehs.
    const std::map<int, std::vector<int>> subjects = {
        {1, {40, 13, 50, 71}},
        {2, {17, 60}},
        {3, {14, 18}},
        {4, {31, 70}},
        {5, {102, 104}},
        {6, {19, 21}},
        {8, {15}},
        {9, {33}},
        {10, {62}},
        {12, {10}},
        {14, {101}},
        {15, {30, 11, 16, 20}},
        {16, {42}},
        {21, {100}},
        {22, {41}},
        {23, {103}},
        {25, {95, 96}},
        {26, {22, 61}},
        {28, {200}},
        {29, {12}},
        {30, {32}},
        {32, {80, 90}},
    };
    for (int n = 1; n <= 32; ++n) {
        // The map is constant and leaves out letters that no title begins with, so a lookup that
        // finds nothing stands for an empty grid.
        const auto found = subjects.find(n);
        const std::vector<int> ids = found == subjects.end() ? std::vector<int>{} : found->second;
        const auto page = sample_.fill("?id=" + std::to_string(n) + "?alphabet=1");
        // Letter numbers in addresses start at 1 and the array at 0, hence n - 1.
        EXPECT_EQ(page.innerHtml("page_content"),
                  frame(pieces::letterHeader(pieces::kLetters[n - 1]),
                        grid(ids) + pieces::kNoQuestionRow))
            << n;
        EXPECT_EQ(page.innerHtml("google"), "") << n;
        // A letter page lists subjects and no questions, so the record count must be reset to 0
        // and not keep a value from an earlier listing.
        EXPECT_EQ(s().recordCount, 0) << n;
    }
}

// These are valid whole numbers, so the address is accepted, but they lie outside 1 to 32. The
// page must come out with an empty letter and an empty grid instead of reading past the letters;
// 2147483647 is the largest value a 32-bit int can hold.
TEST_F(SamplePages, LetterNumbersOutsideTheBarFindNothing) {
    for (const char* n : {"0", "33", "-5", "2147483647"}) {
        const auto page = sample_.fill(std::string("?id=") + n + "?alphabet=1");
        EXPECT_EQ(page.innerHtml("page_content"),
                  frame(pieces::letterHeader(""), grid({}) + pieces::kNoQuestionRow))
            << n;
    }
}

// The box holds spaces around the word and the search is not exact, so the trimmed word is what
// gets marked, in the title as well as in the answer. The back link carries the 2 from backPage,
// and the link inside the answer already has its rewritten form.
TEST_F(SamplePages, AQuestionOpenedFromSearchResults) {
    const std::string answer =
        "<p>" + pieces::mark("حافظه") + " رم " + pieces::mark("حافظه") + " اصلی رایانه است و " +
        pieces::mark("حافظه") +
        " پنهان (کش) سریع‌تر و کوچک‌تر است.</p><p>برای توضیح "
        "بیشتر "
        "<a "
        "href=\"?id=14?showId=1003\" target=\"_self\">این پرسش</a> را ببینید.</p>";
    const std::string title =
        "تفاوت " + pieces::mark("حافظه") + " رم و " + pieces::mark("حافظه") + " پنهان چیست؟";
    const auto page = sample_.fill("?id=15?showId=1001?backPage=2", {"  حافظه ", false});
    EXPECT_EQ(page.innerHtml("page_content"),
              frame(crumbs({10, 11, 15}),
                    pieces::backLink("2") + pieces::titleRow(title) + pieces::answerRow(answer)));
    EXPECT_EQ(page.innerHtml("google"), "");
}

TEST_F(SamplePages, AQuestionOpenedFromAListHasNoBackLinkButIsStillMarked) {
    const std::string answer =
        "هر هسته کارهای جداگانه‌ای انجام می‌دهد. <a "
        "href=\"?id=15?showId=1001\">پرسش " +
        pieces::mark("حافظه") +
        "</a> و <a href=\"?id=11\" target=\"_self\">فهرست سخت‌افزار</a>.";
    // The same phrase is given but the address has no backPage, so marking depends on the phrase
    // and the back link on the address. The title does not contain the word and therefore stays
    // plain.
    auto page = sample_.fill("?id=14?showId=1002", {"حافظه", false});
    EXPECT_EQ(
        page.innerHtml("page_content"),
        frame(crumbs({10, 11, 14}),
              pieces::titleRow(
                  "پردازنده چند هسته‌ای چگونه کار می‌کند؟") +
                  pieces::answerRow(answer)));

    // The other rewritings of the sample's answers: an escaped ampersand in prose, another
    // host, "index.php" in prose, an upper-case name left alone.
    page = sample_.fill("?id=13?showId=1009");
    EXPECT_NE(
        page.innerHtml("page_content")
            .find(pieces::answerRow(
                "از دست‌کم دوازده نویسه استفاده کنید؛ حروف ? "
                "نشانه‌ها "
                "را "
                "بیامیزید. "
                "نشانی "
                "<a "
                "href=\"http://other.example/persian/squestions/?id=3?showId=9\" "
                "target=\"_self\">یک سایت دیگر</a> و پرونده  در متن.")),
        std::string::npos);
    page = sample_.fill("?id=41?showId=1022");
    EXPECT_NE(page.innerHtml("page_content").find("<a href=\"?QID=5\">پیوند بزرگ</a>"),
              std::string::npos);
}

TEST_F(SamplePages, QuestionPagesWithNullFieldsAndMissingQuestions) {
    // A Null answer shows an empty answer row.
    auto page = sample_.fill("?id=16?showId=1019");
    EXPECT_EQ(page.innerHtml("page_content"),
              frame(crumbs({10, 12, 16}),
                    pieces::titleRow("چرا رایانه کند شده است؟") + pieces::answerRow("")));

    // An id that no question has: the no-question row and no answer row.
    page = sample_.fill("?id=16?showId=999999");
    EXPECT_EQ(page.innerHtml("page_content"), frame(crumbs({10, 12, 16}), pieces::kNoQuestionRow));

    // Without "id" the trail is empty.
    page = sample_.fill("?showId=1016");
    EXPECT_EQ(
        page.innerHtml("page_content"),
        frame(pieces::trailTable(""),
              pieces::titleRow("سیستم عامل چیست؟") +
                  pieces::answerRow("نرم‌افزاری است که سخت‌افزار را "
                                    "اداره می‌کند.")));
}

// The value goes into the page as text, so quotes and angle brackets must arrive escaped;
// otherwise the quote and bracket would end the link's tag and the rest would become markup.
TEST_F(SamplePages, TheBackPageValueIsShownAsText) {
    const auto page = sample_.fill("?id=15?showId=1001?backPage=2\"><b>x");
    EXPECT_NE(page.innerHtml("page_content").find(pieces::backLink("2&quot;&gt;&lt;b&gt;x")),
              std::string::npos);
}

TEST_F(SamplePages, AddressesWhoseNumbersAreNotWholeNumbers) {
    // A value runs up to the next "?", so "#top" or "&page=2" becomes part of the number and makes
    // it unreadable: "?id=5&page=2" gives the id "5&page=2".
    for (const char* parameters : {"?id=17?page=2#top", "?id=17?page=x", "?id=15?showId=1001#a",
                                   "?id=abc", "?id=5&page=2", "?id=x?showId=1001"}) {
        // The page is made separately from the filling, so that it can still be examined after the
        // exception.
        auto page = testing::shownPage(sample_.reader(), parameters);
        // Known text in the cell makes a change visible; an empty cell could not show whether it
        // had been cleared.
        page.setInnerHtml("google", "before");
        // Taken anew for each address, since the history must not grow by a page that failed.
        const auto entries = s().historyUrls.size();
        EXPECT_THROW(sample_.reader().fillAfterLoad(page, {}), BadAddress) << parameters;
        EXPECT_EQ(page.innerHtml("page_content"), "") << parameters;
        EXPECT_EQ(page.innerHtml("google"), "before") << parameters;
        EXPECT_EQ(s().historyUrls.size(), entries) << parameters;
    }
    // A number only compared, never converted, may be anything.
    EXPECT_NO_THROW(sample_.fill("?id=17?backPage=x#y"));
}

}  // namespace
}  // namespace zarvel::content
