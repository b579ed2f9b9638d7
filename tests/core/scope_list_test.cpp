#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/scope_list.h"

namespace zarvel {
namespace {

using Ids = std::vector<std::int64_t>;

// The subtree walk writes ids with single commas between them and none at an end; the search
// before any other has no subject at all, the empty list, within which nothing is found. The
// list ends at its last id: a comma there leaves an empty id behind, which no list has.
TEST(ScopeList, ReadsTheListsTheSubtreeWalkWritesAndNothingElse) {
    const struct {
        std::string text;
        std::optional<Ids> ids;
    } cases[] = {
        {"", Ids{}},
        {"12", Ids{12}},
        {"5,7,11,9", Ids{5, 7, 11, 9}},
        {"-1", Ids{-1}},
        {"3,3", Ids{3, 3}},
        {"9223372036854775807", Ids{INT64_MAX}},
        {"1,", std::nullopt},
        {",", std::nullopt},
        {",1", std::nullopt},
        {"1,,2", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"1a", std::nullopt},
        {"1;DROP TABLE qa", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseScopeList(c.text), c.ids) << '"' << c.text << '"';
        if (c.ids) {
            EXPECT_EQ(scopeListText(*c.ids), c.text);
        }
    }
}

}  // namespace
}  // namespace zarvel
