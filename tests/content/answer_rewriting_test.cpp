#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/reader_settings.h"
#include "content/answer_rewriting.h"

namespace zarvel::content {
namespace {

const std::string kOpen(kHighlightOpen);
const std::string kClose(kHighlightClose);

std::string marked(const std::string& s) {
    return kOpen + s + kClose;
}

TEST(GetSearchPhrase, TrimsTheBoxAndPadsAnExactPhrase) {
    struct Case {
        std::string box;
        bool exact;
        std::string phrase;
    };
    const std::vector<Case> cases = {
        {"حافظه", false, "حافظه"},
        {" \t حافظه\r\n ", false, "حافظه"},
        {" \t حافظه\r\n ", true, " حافظه "},
        {"  حافظه  رم ", false, "حافظه  رم"},  // spaces inside stay
        {"", false, ""},
        {"", true, "  "},
        {"   ", true, "  "},
        {std::string("\x01\x1f") + "x" + "\x7f", false, "x\x7f"},  // only codes up to 32 go
    };
    for (const Case& c : cases)
        EXPECT_EQ(getSearchPhrase(c.box, c.exact), c.phrase) << c.box << " " << c.exact;
}

TEST(RewriteAnswer, TurnsSourceLinksIntoReaderPages) {
    const ReaderSettings settings;
    struct Case {
        std::string answer;
        std::string rewritten;
    };
    const std::vector<Case> cases = {
        // The worked link: every step in its turn.
        {"<a href=\"http://www.qa-archive.example/persian/squestions/index.php?gid=12&amp;"
         "qid=345\" target=\"_blank\">x</a>",
         "<a href=\"?id=12?showId=345\" target=\"_self\">x</a>"},
        {"<a href=\"http://qa-archive.example/persian/squestions/index.php?gid=3&qid=9\">",
         "<a href=\"?id=3?showId=9\">"},
        {"http://qa-archive.example/persian/squestions/index.php?mid=7", "?id=7"},
        {"index.php?qid=1&gid=2", "?showId=1?id=2"},
        // Upper-case names are not parameter names.
        {"index.php?QID=5&GID=6", "?QID=5&GID=6"},
        // Prose is rewritten too.
        {"نان &amp; پنیر، پرونده index.php و _blank", "نان ? پنیر، پرونده  و _self"},
        // Another host keeps its host.
        {"http://other.example/persian/squestions/index.php?gid=3&qid=9",
         "http://other.example/persian/squestions/?id=3?showId=9"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewriteAnswer(c.answer, settings), c.rewritten) << c.answer;
}

TEST(RewriteAnswer, TheSourcePrefixesComeFromTheSettings) {
    ReaderSettings settings;
    settings.sourcePrefix1 = "https://a.example/q/";
    settings.sourcePrefix2 = "";  // an empty pattern changes nothing
    EXPECT_EQ(rewriteAnswer("https://a.example/q/index.php?gid=1 "
                            "http://qa-archive.example/persian/squestions/?mid=2",
                            settings),
              "?id=1 http://qa-archive.example/persian/squestions/?id=2");
}

TEST(RewriteAnswer, EscapedAmpersandsAreTakenBeforeTheParameterNames) {
    // "&amp;qid=" must become "?showId=", not "?" followed by an untouched "qid=".
    EXPECT_EQ(rewriteAnswer("?gid=1&amp;qid=2&amp;mid=3", ReaderSettings{}), "?id=1?showId=2?id=3");
}

constexpr auto kLetters = text::SearchFolding::Letters;
constexpr auto kFull = text::SearchFolding::Full;

// Each case under both rules; the full rule's result where it marks more.
TEST(HighlightPhrase, MarksEveryOccurrenceOnce) {
    struct Case {
        std::string text;
        std::string phrase;
        std::string result;
        std::optional<std::string> full = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"حافظه رم و حافظه پنهان", "حافظه",
         marked("حافظه") + " رم و " + marked("حافظه") + " پنهان"},
        // Inside markup too.
        {"<a title=\"رم\">رم</a>", "رم",
         "<a title=\"" + marked("رم") + "\">" + marked("رم") + "</a>"},
        // Without overlaps, from the left.
        {"aaa", "aa", marked("aa") + "a"},
        // Latin letters match only in the same case, unless by the full rule.
        {"Python و python", "python", "Python و " + marked("python"),
         marked("Python") + " و " + marked("python")},
        // The marking holds "font", which a phrase can match; marked text is not looked at
        // again.
        {"font", "font", marked("font")},
        {"any text", "", "any text"},
        {"", "رم", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(highlightPhrase(c.text, c.phrase, kLetters), c.result)
            << c.text << " / " << c.phrase;
        EXPECT_EQ(highlightPhrase(c.text, c.phrase, kFull), c.full.value_or(c.result))
            << c.text << " / " << c.phrase;
    }
}

TEST(HighlightPhrase, TwoSpacesOfAnEmptyExactBoxMarkEachPair) {
    const std::string phrase = getSearchPhrase("", true);
    for (const text::SearchFolding folding : {kLetters, kFull}) {
        EXPECT_EQ(
            highlightPhrase("a  b   c    d", phrase, folding),
            "a" + marked("  ") + "b" + marked("  ") + " c" + marked("  ") + marked("  ") + "d");
    }
}

TEST(HighlightPhrase, YehAndKafFormsMatchAndTheOriginalIsWrapped) {
    // Arabic yeh and kaf in the text, Persian forms in the phrase, and the other way round.
    for (const text::SearchFolding folding : {kLetters, kFull}) {
        EXPECT_EQ(highlightPhrase("كتاب علي", "کتاب", folding), marked("كتاب") + " علي");
        EXPECT_EQ(highlightPhrase("کتاب علی", "كتاب", folding), marked("کتاب") + " علی");
    }
    EXPECT_EQ(highlightPhrase("علي علی علىٰ", "علی", kLetters),
              marked("علي") + " " + marked("علی") + " " + marked("على") + "ٰ");
    // The full rule takes the diacritic after the last letter into the mark.
    EXPECT_EQ(highlightPhrase("علي علی علىٰ", "علی", kFull),
              marked("علي") + " " + marked("علی") + " " + marked("علىٰ"));
}

// The full rule marks the text as it is stored, from the first character it found to the
// last, with the diacritics and tatweel after that one.
TEST(HighlightPhrase, TheFullRuleMarksTheOriginalText) {
    const struct {
        std::string text;
        std::string phrase;
        std::string result;
    } cases[] = {
        {"یک کِتابِ خوب", "کتاب", "یک " + marked("کِتابِ") + " خوب"},
        {"کتــاب", "کتاب", marked("کتــاب")},
        {"کتابـ و کتاب‌ها", "کتاب",
         marked("کتابـ") + " و " + marked("کتاب") + "‌ها"},
        {"می‌شود، میشود، می شود", "می شود",
         marked("می‌شود") + "، " + marked("میشود") + "، " + marked("می شود")},
        {"می‌شود، میشود، می شود", "میشود",
         marked("می‌شود") + "، " + marked("میشود") + "، می شود"},
        {"سال ۱۴۰۲ یا 1402", "1402", "سال " + marked("۱۴۰۲") + " یا " + marked("1402")},
        {"رسالة", "رساله", marked("رسالة")},
        {"به من بگو، ماه بهمن", "بهمن", "به من بگو، ماه " + marked("بهمن")},
        {"<b>كتاب</b>", "كتاب", "<b>" + marked("كتاب") + "</b>"},
        {" کتاب خوب ", " کتاب ", marked(" کتاب ") + "خوب "},
        {"َُ", "َُ", "َُ"},  // nothing left of the phrase
    };
    for (const auto& c : cases)
        EXPECT_EQ(highlightPhrase(c.text, c.phrase, kFull), c.result)
            << c.text << " / " << c.phrase;
}

}  // namespace
}  // namespace zarvel::content
