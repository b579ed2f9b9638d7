/*
 * Checks how the in-memory page looks up elements by id, replaces and returns their inner HTML,
 * and refuses a document that is empty or has no body.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "browser/memory_document.h"

namespace zarvel::browser {
namespace {

// Counts on the page answering before setInnerHtml returns, since the callback writes to a local.
// The HTML repeats the id as it was asked for, so reading it back shows which call reached the
// element.
bool found(MemoryDocument& page, const std::string& id) {
    bool result = false;
    page.setInnerHtml(id, "<i>" + id + "</i>", [&](bool f) { result = f; });
    return result;
}

TEST(MemoryDocument, FindsTheFirstElementInsideTheBodyIgnoringCase) {
    MemoryDocument page(
        "<html><head><title id=\"page_content\">x</title></head>"
        "<BODY id=\"myBody\"><div id=\"Google\"></div><td ID='GOOGLE'></td>"
        "<td id=page_content>a</td></body></html>",
        "c:/mTemp.html");
    EXPECT_TRUE(found(page, "PAGE_CONTENT"));
    EXPECT_TRUE(found(page, "google"));
    EXPECT_FALSE(found(page, "myBody"));  // the body itself is not inside it
    EXPECT_FALSE(found(page, "page"));    // whole ids only
    // The first in document order got the HTML.
    EXPECT_EQ(page.innerHtml("google"), "<i>google</i>");
    EXPECT_EQ(page.innerHtml("page_content"), "<i>PAGE_CONTENT</i>");
}

TEST(MemoryDocument, TextThatOnlyLooksLikeAnIdIsNoElement) {
    // A menu title inside the script, and text between tags, are not elements.
    MemoryDocument page(
        "<body id=\"myBody\"><script>aI(\"text=a id=google b;\");</script>"
        "<p>see id=google here</p><td id=\"google\"></td></body>",
        "c:/mTemp.html");
    EXPECT_TRUE(found(page, "google"));
    EXPECT_EQ(page.innerHtml("google"), "<i>google</i>");
    // The paragraph has no id, and a tag's name is not taken for one.
    EXPECT_FALSE(found(page, "p"));
}

TEST(MemoryDocument, FailsLikeTheBrowsersLookup) {
    try {
        MemoryDocument("", "c:/mTemp.html");
        // Reached only when the constructor did not throw, so a document that is accepted fails
        // the test.
        FAIL();
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Invalid HTML document");
    }
    try {
        MemoryDocument("<html><head></head></html>", "c:/mTemp.html");
        FAIL();
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Can't find <body> element");
    }
    // An empty body is enough for a valid document: a lookup in it answers false and does not
    // throw.
    MemoryDocument empty("<body></body>", "c:/mTemp.html");
    EXPECT_FALSE(found(empty, "google"));
}

}  // namespace
}  // namespace zarvel::browser
