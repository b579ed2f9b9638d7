#include <string>

#include <gtest/gtest.h>

#include "app/core/json_text.h"

namespace zarvel::text {
namespace {

TEST(JsonString, EscapesWhatJsonAsksAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"<td id=\"google\">a\\b</td>", "\"<td id=\\\"google\\\">a\\\\b</td>\""},
        {"a\nb\rc\td\x01\x1f", "\"a\\nb\\rc\\td\\u0001\\u001f\""},
        {"سلام، کتاب\xE2\x80\x8C\xF0\x9F\x98\x80 x",
         "\"سلام، کتاب\xE2\x80\x8C\xF0\x9F\x98\x80 x\""},
        // Bytes that are not UTF-8, one replacement character each.
        {"a\xFF"
         "b\xD8",
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\""},
        {"\xC0\x80\xED\xA0\x80",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace zarvel::text
