#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/subtree.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::search {
namespace {

class Subtree : public ::testing::Test {
protected:
    void open(const std::string& inserts) {
        reader_ = testing::openReader(testing::makeCollection(tmp_.path(), inserts), tmp_.path());
    }
    std::string scope(std::int32_t id) {
        reader_->state().scopeIds.clear();
        return getAllChilds(reader_->database(), reader_->schema(), reader_->state(), id);
    }

    testing::TempFolder tmp_;
    std::unique_ptr<engine::Reader> reader_;
};

TEST_F(Subtree, DepthFirstWithChildrenInDatabaseOrder) {
    // 5's children are stored 7, then 9; 7 has 11. 20's are stored 22, then 21.
    open(
        "INSERT INTO groups VALUES (5, 0, 'a', 1, 2, 0), (7, 5, 'b', 1, 1, 0),"
        " (12, 0, 'c', 2, 0, 0), (9, 5, 'd', 2, 0, 0), (11, 7, 'e', 1, 0, 0),"
        " (20, 0, 'f', 3, 2, 0), (22, 20, 'g', 1, 0, 0), (21, 20, 'h', 2, 1, 0),"
        " (23, 21, 'i', 1, 0, 0);");
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {5, "5,7,11,9"}, {12, "12"}, {-1, "-1"}, {404, "404"}, {20, "20,22,21,23"}, {7, "7,11"},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(scope(id), expected) << id;
}

TEST_F(Subtree, ASubjectMetTwiceIsNotWalkedAgain) {
    // 1 and 2 are each other's parent, 3 hangs below 2, 4 is its own parent.
    open(
        "INSERT INTO groups VALUES (1, 2, 'a', 1, 0, 0), (2, 1, 'b', 1, 0, 0),"
        " (3, 2, 'c', 1, 0, 0), (4, 4, 'd', 1, 0, 0);");
    EXPECT_EQ(scope(1), "1,2,3");
    EXPECT_EQ(scope(2), "2,1,3");
    EXPECT_EQ(scope(4), "4");
}

TEST_F(Subtree, FindAllChildsAppendsToTheAccumulator) {
    open("INSERT INTO groups VALUES (5, 0, 'a', 1, 1, 0), (6, 5, 'b', 1, 0, 0);");
    reader_->state().scopeIds = ",1";
    EXPECT_EQ(findAllChilds(reader_->database(), reader_->schema(), reader_->state(), 5), ",1,5,6");
    EXPECT_EQ(reader_->state().scopeIds, ",1,5,6");
}

TEST(SubtreeOfTheSample, TopLevelSubjects) {
    testing::TempFolder tmp;
    auto reader = testing::openReader(testing::copySample(tmp.path()), tmp.path());
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {30, "30,31,32,33"},
        {10, "10,11,14,15,12,16,17,18,19,20,21,22,13"},
        {100, "100,101,102,103,104"},
        {50, "50"},
        {999, "999,200"},
        {-1, "-1"},
    };
    for (const auto& [id, expected] : cases) {
        reader->state().scopeIds.clear();
        EXPECT_EQ(getAllChilds(reader->database(), reader->schema(), reader->state(), id), expected)
            << id;
    }
}

}  // namespace
}  // namespace zarvel::search
