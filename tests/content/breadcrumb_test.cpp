#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "content/breadcrumb.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/page_pieces.h"

namespace zarvel::content {
namespace {

namespace pieces = testing::pieces;

// 1 > 2 > 3; 4 under a parent that does not exist; 5 and 6 each other's parent; 7 its own;
// 8 with a parent that is no number; 9 without a title; 10 under a negative parent.
constexpr const char* kTree =
    "INSERT INTO groups VALUES"
    " (1, 0, 'ریشه', 1, 1, 0), (2, 1, 'میانه', 1, 1, 0), (3, 2, 'برگ', 1, 0, 0),"
    " (4, 99, 'یتیم', 1, 0, 0), (5, 6, 'دور یک', 1, 0, 0), (6, 5, 'دور دو', 1, 0, 0),"
    " (7, 7, 'خود', 1, 0, 0), (8, 'x', 'بد', 1, 0, 0), (9, 0, NULL, 1, 0, 0),"
    " (10, -3, 'منفی', 1, 0, 0);";

class BreadcrumbTest : public ::testing::Test {
protected:
    BreadcrumbTest()
        : reader_(testing::openReader(testing::makeCollection(tmp_.path(), kTree), tmp_.path())) {}

    std::string trail(std::int32_t id) {
        return createNavigation(reader_->database(), reader_->schema(), reader_->state().paths(),
                                reader_->state().fill(), id);
    }
    std::string link(int id, const std::string& title) {
        return pieces::crumb(reader_->state().indexPath, id, title);
    }
    std::string sep() { return pieces::crumbSeparator(reader_->state().dataDir); }

    testing::TempFolder tmp_;
    std::unique_ptr<engine::Reader> reader_;
};

TEST_F(BreadcrumbTest, WalksUpToTheTopLevelSubject) {
    struct Case {
        std::int32_t id;
        std::string trail;
    };
    const std::vector<Case> cases = {
        {1, link(1, "ریشه")},
        {3, link(1, "ریشه") + sep() + link(2, "میانه") + sep() + link(3, "برگ")},
        {42, ""},                // no such subject: an empty cell
        {0, ""},                 // a question link without "id"
        {4, link(4, "یتیم")},    // the trail starts at the highest subject that exists
        {10, link(10, "منفی")},  // only a parent above 0 is walked
        {5, link(6, "دور دو") + sep() + link(5, "دور یک")},  // a subject met twice ends it
        {7, link(7, "خود")},
    };
    for (const Case& c : cases) {
        reader_->state().breadcrumb.clear();
        EXPECT_EQ(trail(c.id), pieces::trailTable(c.trail)) << c.id;
        EXPECT_EQ(reader_->state().breadcrumb, c.trail) << c.id;
    }
}

TEST_F(BreadcrumbTest, NewLinksGoInFrontOfWhatTheTrailHeld) {
    reader_->state().breadcrumb = "old";
    EXPECT_EQ(trail(2),
              pieces::trailTable(link(1, "ریشه") + sep() + link(2, "میانه") + sep() + "old"));
}

TEST_F(BreadcrumbTest, ANullTitleOrAParentThatIsNoNumberFails) {
    EXPECT_THROW(trail(9), Failure);
    EXPECT_THROW(trail(8), Failure);
}

TEST(BreadcrumbOnTheSample, OneTwoAndThreeLevels) {
    testing::SampleReader sample;
    const ViewerState& s = sample.state();
    const auto link = [&](int id, const std::string& title) {
        return pieces::crumb(s.indexPath, id, title);
    };
    const std::string sep = pieces::crumbSeparator(s.dataDir);
    const std::vector<std::pair<int, std::string>> cases = {
        {10, link(10, "رایانه و اینترنت")},
        {12, link(10, "رایانه و اینترنت") + sep + link(12, "نرم‌افزار")},
        {17, link(10, "رایانه و اینترنت") + sep + link(12, "نرم‌افزار") + sep +
                 link(17, "برنامه‌نویسی")},
        {200, link(200, "موضوع بی‌والد")},
    };
    for (const auto& [id, expected] : cases) {
        sample.state().breadcrumb.clear();
        EXPECT_EQ(createNavigation(sample.reader().database(), sample.reader().schema(),
                                   sample.state().paths(), sample.state().fill(), id),
                  pieces::trailTable(expected))
            << id;
    }
}

}  // namespace
}  // namespace zarvel::content
