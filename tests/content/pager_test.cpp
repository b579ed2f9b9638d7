/*
 * Checks the strip of page links below a long listing: which numbers it shows, when the first,
 * previous, next and last links appear, and where it is put. The listing helper makes a viewer
 * state as a filled page would leave it, pageStrip turns that state and an id into HTML or
 * nothing, and createPager writes the result into the "google" cell of a document. Expected markup
 * comes from the shared page pieces.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/viewer_state.h"
#include "browser/memory_document.h"
#include "content/pager.h"
#include "tests/support/page_pieces.h"

namespace zarvel::content {
namespace {

constexpr const char* kIndex = "/run/user/1000/zarvel/0123456789abcdef/mTemp.html";

ViewerState listing(int recordCount, int currentPage) {
    ViewerState s;
    s.indexPath = kIndex;
    s.pageSize = 20;
    s.recordCount = recordCount;
    // Division rounded up: 20 records give 39 / 20 = 1 page, 21 give 40 / 20 = 2, and 0 give 19 /
    // 20 = 0.
    s.pageCount = (recordCount + 19) / 20;
    s.currentPage = currentPage;
    return s;
}

std::string expectedStrip(int id, int current, int pageCount, int first, int last) {
    return testing::pieces::strip(kIndex, id, current, pageCount, first, last);
}

TEST(PageStrip, WorkedWindows) {
    struct Case {
        int current;
        int pageCount;
        int first;  // numbers shown; first > last: none
        int last;
        bool firstAndPrevious;
        bool nextAndLast;
    };
    // The window starts five pages before the current one but not below 1, and ends five after it,
    // though at 10 or later, and never past the last page. Page 6 of 12 gives 1 to 11 and page 7
    // gives 2 to 12. Page 20 of 12 would start at 15, after the end at 12, so no number is shown.
    const std::vector<Case> cases = {
        {1, 12, 1, 10, false, true}, {3, 12, 1, 10, true, true},    {6, 12, 1, 11, true, true},
        {7, 12, 2, 12, true, true},  {12, 12, 7, 12, true, false},  {1, 4, 1, 4, false, true},
        {3, 4, 1, 4, true, true},    {4, 4, 1, 4, true, false},     {6, 4, 1, 4, true, false},
        {7, 4, 2, 4, true, false},   {15, 12, 10, 12, true, false}, {20, 12, 15, 12, true, false},
    };
    for (const Case& c : cases) {
        const ViewerState s = listing(c.pageCount * 20, c.current);
        const auto strip = pageStrip(s, 57);
        ASSERT_TRUE(strip.has_value()) << c.current << " of " << c.pageCount;
        EXPECT_EQ(*strip, expectedStrip(57, c.current, c.pageCount, c.first, c.last))
            << c.current << " of " << c.pageCount;
        // The labels are looked up on their own as well, so the rule for them is checked apart
        // from the helper that builds the expected strip: back links need a current page above 1,
        // forward links one below the page count.
        EXPECT_EQ(strip->find("صفحه اول") != std::string::npos, c.firstAndPrevious);
        EXPECT_EQ(strip->find("صفحه قبل") != std::string::npos, c.firstAndPrevious);
        EXPECT_EQ(strip->find("صفحه بعد") != std::string::npos, c.nextAndLast);
        EXPECT_EQ(strip->find("صفحه آخر") != std::string::npos, c.nextAndLast);
    }
}

// A listing that fits one page gives no value at all, which callers can tell apart from an empty
// strip.
TEST(PageStrip, OnlyAListingLongerThanOnePageHasOne) {
    EXPECT_FALSE(pageStrip(listing(0, 1), 5).has_value());
    EXPECT_FALSE(pageStrip(listing(20, 1), 5).has_value());
    EXPECT_EQ(pageStrip(listing(21, 1), 5), expectedStrip(5, 1, 2, 1, 2));
    EXPECT_EQ(pageStrip(listing(21, 2), 5), expectedStrip(5, 2, 2, 1, 2));
}

TEST(PageStrip, TheNumberedLinkIsAPageAddress) {
    const auto strip = pageStrip(listing(80, 1), 57);
    ASSERT_TRUE(strip.has_value());
    EXPECT_NE(strip->find(std::string("href=\"") + kIndex + "?id=57?page=4\"> 4 </a>"),
              std::string::npos);
}

TEST(PageStrip, SearchResultsLinksCarryTheSearchId) {
    const auto strip = pageStrip(listing(45, 2), -1);
    ASSERT_TRUE(strip.has_value());
    EXPECT_EQ(*strip, expectedStrip(-1, 2, 3, 1, 3));
    std::size_t links = 0;
    // Each search starts one character after the last hit, so every link is counted once and
    // checked for the id -1.
    for (std::size_t at = strip->find("href="); at != std::string::npos;
         at = strip->find("href=", at + 1)) {
        ++links;
        const std::string start = std::string("href=\"") + kIndex + "?id=-1?page=";
        EXPECT_EQ(strip->substr(at, start.size()), start);
    }
    EXPECT_EQ(links, 7u);  // first, previous, 1 to 3, next, last
}

TEST(PageStrip, AnEditedPageNumberFarOutCannotOverflow) {
    // Adding to this page number would exceed the int range, while the previous link still needs
    // the exact value 2147483646. The window begins far beyond page 3, so it holds no numbers.
    ViewerState s = listing(45, 2147483647);
    const auto strip = pageStrip(s, 17);
    ASSERT_TRUE(strip.has_value());
    EXPECT_NE(strip->find("?page=2147483646\"> صفحه قبل"), std::string::npos);
    EXPECT_EQ(strip->find("صفحه بعد"), std::string::npos);
    EXPECT_EQ(strip->find("\"> 1 </a>"), std::string::npos);  // no numbers at all
}

TEST(CreatePager, PutsTheStripIntoGoogleOrLeavesItAlone) {
    browser::MemoryDocument page(
        "<html><body id=\"myBody\"><td id=\"page_content\"></td><td id=\"GOOGLE\"></td></body>",
        "c:/mTemp.html");
    page.setInnerHtml("google", "what was there");
    createPager(listing(20, 1), 5, page);
    // Twenty records give no strip, and the old content has to stay instead of being emptied.
    EXPECT_EQ(page.innerHtml("google"), "what was there");
    createPager(listing(21, 1), 5, page);
    EXPECT_EQ(page.innerHtml("google"), expectedStrip(5, 1, 2, 1, 2));

    // A page without the cell drops the strip without a word.
    browser::MemoryDocument bare("<body><p id=\"other\"></p></body>", "c:/mTemp.html");
    EXPECT_NO_THROW(createPager(listing(45, 1), 5, bare));
}

}  // namespace
}  // namespace zarvel::content
