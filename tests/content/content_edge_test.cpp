/*
 * Covers cases the sample collection does not isolate: no data at all, null fields, mixed Arabic
 * and Persian letter forms, and a page number at the limit of int. A test first calls open with
 * its own inserts, which creates, activates and readies a reader, and then fills pages by address.
 * Expected frames are built from the state of that same reader, so open has to come before fill
 * and frame.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/page_pieces.h"

// Pages of small collections made for one case each.
namespace zarvel::content {
namespace {

namespace pieces = testing::pieces;

class SmallCollection : public ::testing::Test {
protected:
    // A menu page given here is used as it is, instead of one made from the subjects.
    void open(const std::string& inserts, const std::string& menuPage = {}) {
        const auto data = testing::makeCollection(tmp_.path(), inserts);
        // Written after the collection is made and before the reader is opened, so the given page
        // replaces the made one in time to be read.
        if (!menuPage.empty()) testing::writeFile(data / "Tirmand.html", menuPage);
        reader_ = testing::openReader(data, tmp_.path());
        reader_->activate();
        reader_->showBaseContent();
    }
    browser::MemoryDocument fill(const std::string& parameters) {
        auto page = testing::shownPage(*reader_, parameters);
        reader_->fillAfterLoad(page, {});
        return page;
    }
    std::string frame(const std::string& header, const std::string& body) {
        const ViewerState& s = reader_->state();
        return pieces::frameOpen(s.dataDir, s.indexPath, header) + body +
               pieces::frameClose(s.dataDir);
    }

    // Declared before the reader so that it is destroyed after it, as the reader works on a
    // collection inside this folder.
    testing::TempFolder tmp_;
    std::unique_ptr<engine::Reader> reader_;
};

TEST_F(SmallCollection, AnEmptyCollectionReadsPageOneOfZero) {
    open("");
    // The current page stays at 1 although there are 0 pages, so the header must cope with a page
    // number above the page count.
    EXPECT_EQ(fill("").innerHtml("page_content"),
              frame(pieces::latestHeader(0, 1, 0), pieces::kNoQuestionRow));
    EXPECT_EQ(fill("?id=5").innerHtml("page_content"),
              frame(pieces::trailTable(""),
                    pieces::kGridOpen + pieces::kGridClose + pieces::kNoQuestionRow));
}

// A null question title gives a row with empty text, unlike a null subject title, which is an
// error.
TEST_F(SmallCollection, NullQuestionFieldsReadAsEmptyText) {
    open(
        "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 1);"
        "INSERT INTO qa VALUES (7, 1, NULL, NULL, NULL);");
    const auto page = fill("?id=1");
    EXPECT_NE(page.innerHtml("page_content").find(pieces::listRow(1, 1, 7, "")), std::string::npos);
}

TEST_F(SmallCollection, ANullSubjectTitleInTheGridFails) {
    // Subject 2 lies under subject 1 and has no title, so opening page 1 meets the null while
    // building the grid. The plain menu page given here supplies the two cells without depending
    // on the subjects' titles.
    open("INSERT INTO groups VALUES (1, 0, 'یک', 1, 1, 0), (2, 1, NULL, 1, 0, 0);",
         "<body><td id=\"page_content\"></td><td id=\"google\"></td></body>");
    auto page = testing::shownPage(*reader_, "?id=1");
    EXPECT_THROW(reader_->fillAfterLoad(page, {}), Failure);
    // The failure must leave neither a half-built page nor a history entry behind.
    EXPECT_EQ(page.innerHtml("page_content"), "");
    EXPECT_TRUE(reader_->state().historyUrls.empty());
}

TEST_F(SmallCollection, TheYehAndKafLettersFindEveryForm) {
    open(
        "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 0), (2, 0, 'يك', 2, 0, 0),"
        " (3, 0, 'ىكى', 3, 0, 0), (4, 0, 'كاف', 4, 0, 0), (5, 0, 'کاف', 5, 0, 0),"
        " (6, 0, 'آب', 6, 0, 0), (7, 0, 'اب', 7, 0, 0);");
    const ViewerState& s = reader_->state();
    const auto cells = [&](const std::vector<std::pair<int, std::string>>& subjects) {
        std::string g = pieces::kGridOpen;
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            // Two cells make a row, so a break comes before the cells at index 2, 4 and so on, and
            // never before the first. Three subjects give one break, before the third.
            if (i >= 2 && i % 2 == 0) g += pieces::kGridRowBreak;
            g += pieces::gridCell(s.dataDir, s.indexPath, subjects[i].first, subjects[i].second, 0,
                                  0);
        }
        return g + pieces::kGridClose;
    };
    // The titles begin with three different yeh forms, and all are found under one letter while
    // each keeps its own spelling in the cell.
    EXPECT_EQ(fill("?id=32?alphabet=1").innerHtml("page_content"),
              frame(pieces::letterHeader("ي"),
                    cells({{1, "یک"}, {2, "يك"}, {3, "ىكى"}}) + pieces::kNoQuestionRow));
    EXPECT_EQ(
        fill("?id=25?alphabet=1").innerHtml("page_content"),
        frame(pieces::letterHeader("ک"), cells({{4, "كاف"}, {5, "کاف"}}) + pieces::kNoQuestionRow));
    EXPECT_EQ(
        fill("?id=1?alphabet=1").innerHtml("page_content"),
        frame(pieces::letterHeader("ا"), cells({{6, "آب"}, {7, "اب"}}) + pieces::kNoQuestionRow));
}

TEST_F(SmallCollection, AFarPageNumberShowsNoRowsAndDoesNotOverflow) {
    std::string inserts = "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 25);";
    for (int i = 1; i <= 25; ++i)
        inserts += "INSERT INTO qa VALUES (" + std::to_string(i) + ", 1, 't', '', '');";
    open(inserts);
    // Skipping the earlier pages means (2147483647 - 1) * 20 = 42949672920 rows, which does not
    // fit a 32-bit int.
    const auto page = fill("?id=1?page=2147483647");
    EXPECT_NE(page.innerHtml("page_content").find(pieces::kNoQuestionRow), std::string::npos);
    EXPECT_EQ(reader_->state().currentPage, 2147483647);
    // The last two arguments are the first and last number shown; 1 and 0 stand for an empty
    // range.
    EXPECT_EQ(page.innerHtml("google"),
              pieces::strip(reader_->state().indexPath, 1, 2147483647, 2, 1, 0));
}

}  // namespace
}  // namespace zarvel::content
