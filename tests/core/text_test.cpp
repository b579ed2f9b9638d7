#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "app/core/persian_fold.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"

namespace zarvel::text {
namespace {

TEST(Cp1256, DecodesEveryByteAndEncodesBackTheSameBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = decodeCp1256(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(encodeCp1256(utf8), all);
}

TEST(Cp1256, PersianLettersMapToTheirBytes) {
    // پ چ ژ ک گ ي and ZWNJ
    EXPECT_EQ(encodeCp1256("پچژکگي\u200C"), "\x81\x8D\x8E\x98\x90\xED\x9D");
    EXPECT_EQ(decodeCp1256("\xC7\xC2"), "اآ");
}

TEST(Cp1256, CharactersItLacksBecomeCharacterReferences) {
    // Persian yeh U+06CC, an emoji and a Latin letter with a caron.
    EXPECT_EQ(encodeCp1256("ی"), "&#1740;");
    EXPECT_EQ(encodeCp1256("a\U0001F600b"), "a&#128512;b");
    EXPECT_EQ(encodeCp1256("Š"), "&#352;");
}

// Pages are mostly long ASCII runs read a word at a time: every character must come out the
// same wherever it falls against a word's edge and however long the run before it is.
TEST(Cp1256, EveryCharacterIsTheSameAtAnyPlaceInALongRun) {
    std::set<std::string> upperHalf;
    for (int b = 0x80; b < 0x100; ++b)
        upperHalf.insert(decodeCp1256(std::string(1, static_cast<char>(b))));
    for (std::size_t before = 0; before <= 17; ++before) {
        const std::string pad(before, 'a');
        const std::string tail(17 - before, 'z');
        for (int b = 0; b < 0x100; ++b) {
            const std::string one(1, static_cast<char>(b));
            const std::string utf8 = decodeCp1256(one);
            ASSERT_EQ(decodeCp1256(pad + one + tail), pad + utf8 + tail) << before << " " << b;
            ASSERT_EQ(encodeCp1256(pad + utf8 + tail), pad + one + tail) << before << " " << b;
        }
        // Every other character up to U+FFFF, and some beyond.
        for (char32_t cp = 0x80; before < 10 && cp < 0x110000; cp += cp < 0x10000 ? 1 : 97) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            std::string utf8;
            appendCodePoint(utf8, cp);
            if (upperHalf.count(utf8) != 0) continue;
            ASSERT_EQ(encodeCp1256(pad + utf8 + tail),
                      pad + "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";" + tail)
                << before << " " << static_cast<std::uint32_t>(cp);
        }
    }
}

TEST(Cp1256, MalformedUtf8BecomesOneReplacementReferencePerByte) {
    const std::string r = "&#65533;";
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x80", r},                          // a continuation byte alone
        {"\xD8", r},                          // a lead byte at the very end
        {"\xD8x", r + "x"},                   // a lead byte without its continuation
        {"\xD8\xD8\xA7", r + "\xC7"},         // then a whole alef
        {"\xC0\x80", r + r},                  // overlong
        {"\xC1\xBF", r + r},                  // overlong
        {"\xE0\x80\x80", r + r + r},          // overlong
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xE2\x82", r + r},                  // cut short
        {"\xF5\x80\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"\xFF", r},
        {"\xEF\xBF\xBD", r},  // U+FFFD itself
    };
    for (const auto& c : cases) {
        for (std::size_t before = 0; before <= 9; ++before) {
            const std::string pad(before, 'a');
            EXPECT_EQ(encodeCp1256(pad + c.in + pad), pad + c.out + pad) << before;
        }
    }
}

TEST(Trim, DropsControlCharactersAndSpacesAtBothEndsOnly) {
    EXPECT_EQ(trim(" \t\r\n word  \x01"), "word");
    EXPECT_EQ(trim("  two words "), "two words");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim("\u00A0x"), "\u00A0x");  // a no-break space is above 32
}

TEST(ReplaceAll, FollowsTheLeftToRightRule) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* with;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"aaaa", "aa", "b", "bb"},         // no overlaps
        {"aaa", "aa", "b", "ba"},          // from the left
        {"ab", "a", "aa", "aab"},          // inserted text is not scanned again
        {"text", "", "x", "text"},         // an empty pattern changes nothing
        {"", "a", "b", ""},                // empty text stays empty
        {"QID qid", "qid", "x", "QID x"},  // letter case counts
        {"&amp;&amp;", "&amp;", "?", "??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.pattern, c.with), c.expected)
            << c.text << " / " << c.pattern;
    }
}

TEST(ToInt32, AcceptsSignedDecimalsInRange) {
    EXPECT_EQ(toInt32("0"), 0);
    EXPECT_EQ(toInt32("-1"), -1);
    EXPECT_EQ(toInt32("+7"), 7);
    EXPECT_EQ(toInt32("007"), 7);
    EXPECT_EQ(toInt32("2147483647"), 2147483647);
    EXPECT_EQ(toInt32("-2147483648"), -2147483647 - 1);
}

TEST(ToInt32, RejectsEverythingElse) {
    for (const char* bad : {"", "-", "+", " 1", "1 ", "1.5", "12#top", "5&page=2", "0x10",
                            "2147483648", "-2147483649", "99999999999999999999", "identity=4"}) {
        EXPECT_THROW(toInt32(bad), Failure) << bad;
    }
}

TEST(PercentEncode, KeepsOnlyTheUnreservedAndWhatTheCallerNames) {
    EXPECT_EQ(percentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percentEncode("a b/?#%"), "a%20b%2F%3F%23%25");
    EXPECT_EQ(percentEncode("/a b/", "/"), "/a%20b/");
    EXPECT_EQ(percentEncode("\xD8\xAF"), "%D8%AF");
}

TEST(PersianFold, MakesTheYehsAndKafsOneLetterKeepingLength) {
    const std::string mixed = "علي علی على كتاب کتاب";
    const std::string folded = foldPersian(mixed);
    EXPECT_EQ(folded, "علی علی علی کتاب کتاب");
    EXPECT_EQ(folded.size(), mixed.size());
    EXPECT_EQ(foldPersian("Python"), "Python");
    EXPECT_EQ(foldForSearch("PyThON كي"), "python کی");
}

TEST(Utf8, CountsCharactersNotBytes) {
    EXPECT_EQ(characterCount("آب"), 2u);
    EXPECT_EQ(characterCount("ab"), 2u);
    EXPECT_EQ(leftCharacters("آبی", 1), "آ");
    EXPECT_EQ(leftCharacters("ab", 5), "ab");
    EXPECT_FALSE(isValidUtf8("\xED\xC7"));
    EXPECT_TRUE(isValidUtf8("سلام \xEF\xBF\xBD"));
}

}  // namespace
}  // namespace zarvel::text
