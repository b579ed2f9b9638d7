#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/phrase_finder.h"
#include "app/core/search_rule.h"

namespace zarvel::text {
namespace {

TEST(SearchRule, FoldsTheTextAsTheFullRuleSaysOneCharacterAtATime) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"کِتابِ خوب", "کتاب خوب"},
        {"کتــاب", "کتاب"},
        {"كتاب", "کتاب"},
        {"علي على علئ", "علی علی علی"},
        {"می‌شود", "میشود"},
        {"a\u200Db", "ab"},
        {"سال ۱۴۰۲ و ١٤٠٢ و 1402", "سال 1402 و 1402 و 1402"},
        {"رسالة همۀ", "رساله همه"},
        {"مسأله إسلام ٱلله", "مساله اسلام الله"},
        {"مؤمن", "مومن"},
        {"پائیز", "پاییز"},
        {"آب", "آب"},  // آ stays
        {"قرآن\u0670", "قرآن"},
        {"PyThon <B>", "python <b>"},
        {"x\xD9y", "x\xD9y"},  // a malformed byte stays as it is
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(foldText(c.text), c.folded) << c.text;
}

TEST(SearchRule, APhraseIsFoldedPiecesWithGapsBetween) {
    const struct {
        const char* phrase;
        std::vector<std::string> pieces;
        std::vector<int> gaps;
    } cases[] = {
        {"کتاب", {"کتاب"}, {}},
        {"کِتاب", {"کتاب"}, {}},
        {"می شود", {"می", "شود"}, {1}},
        {"می‌شود", {"می", "شود"}, {1}},
        {"می \u200C شود", {"می", "شود"}, {3}},
        {"a  B", {"a", "b"}, {2}},
        {"\u200Cکتاب\u200C", {"کتاب"}, {}},  // a gap at an end matches nothing anyway
        {" کتاب ", {" کتاب "}, {}},          // as exact search pads it: real spaces
        {" \u200Cکتاب خوب ", {" کتاب", "خوب "}, {1}},
        {"  ", {"  "}, {}},
        {"\u064E\u064F", {}, {}},  // nothing left, which every text holds
        {"\u200C", {}, {}},
        {"۱۲", {"12"}, {}},
    };
    for (const auto& c : cases) {
        const PhrasePattern p = phrasePattern(c.phrase);
        EXPECT_EQ(p.pieces, c.pieces) << c.phrase;
        EXPECT_EQ(p.gaps, c.gaps) << c.phrase;
    }
}

// The examples a reader's keyboard gives, on the text as stored.
TEST(PhraseFinder, FindsWhatReadersMean) {
    const struct {
        const char* text;
        const char* phrase;
        bool found;
    } cases[] = {
        {"کِتابِ خوب", "کتاب", true},
        {"کتــاب خوب", "کِتاب", true},
        {"كتاب", "كتاب", true},
        {"كتاب", "کتاب", true},
        {"می‌شود", "میشود", true},
        {"میشود", "میشود", true},
        {"می شود", "میشود", false},
        {"می‌شود", "می شود", true},
        {"میشود", "می شود", true},
        {"می شود", "می شود", true},
        {"می شود", "می‌شود", true},
        {"می  شود", "می شود", false},        // one space, not two
        {"می‌ شود", "می شود", true},  // the non-joiner is ignored, the space matched
        {"سال ۱۴۰۲", "1402", true},
        {"1402", "١٤٠٢", true},
        {"١٤٠٢", "۱۴۰۲", true},
        {"رسالة", "رساله", true},
        {"رساله", "رسالة", true},
        {"مسأله", "مساله", true},
        {"پاییز", "پائیز", true},
        {"آب روان", "آب", true},
        {"اب روان", "آب", false},
        {"به من بگو", "بهمن", false},
        {"ماه بهمن", "بهمن", true},
        {"ماه بهمن", "به من", true},  // a space of the phrase also matches nothing
        {"PYTHON", "python", true},
        {"x kitab y", " kitab ", true},
        {"x kitabs y", " kitab ", false},
        {"\u0643\u0650\u062A\u0627\u0628", "\u06A9\u062A\u0627\u0628", true},
        {"", "کتاب", false},
    };
    for (const auto& c : cases) {
        const PhraseFinder f(c.phrase);
        EXPECT_EQ(f.foundIn(c.text), c.found) << c.text << " / " << c.phrase;
        EXPECT_EQ(f.findFrom(c.text, 0).has_value(), c.found) << c.text << " / " << c.phrase;
    }
    // A phrase of nothing is in every text, as the empty phrase is, and marks nothing.
    for (const char* nothing : {"", "\u064E\u064F", "\u200C"}) {
        EXPECT_TRUE(PhraseFinder(nothing).foundIn("ab")) << nothing;
        EXPECT_TRUE(PhraseFinder(nothing).foundIn("")) << nothing;
        EXPECT_FALSE(PhraseFinder(nothing).findFrom("ab", 0)) << nothing;
    }
}

// The text a mark wraps, each match in turn from where the one before ended.
std::vector<std::string> marked(std::string_view text, std::string_view phrase) {
    const PhraseFinder f(phrase);
    std::vector<std::string> out;
    std::size_t at = 0;
    while (const auto span = f.findFrom(text, at)) {
        out.emplace_back(text.substr(span->begin, span->end - span->begin));
        at = span->end;
    }
    return out;
}

TEST(PhraseFinder, AMatchIsTheOriginalTextWithTheDiacriticsAfterIt) {
    using V = std::vector<std::string>;
    EXPECT_EQ(marked("کِتابِ خوب", "کتاب"), V{"کِتابِ"});
    EXPECT_EQ(marked("یک کتــابـ", "کتاب"), V{"کتــابـ"});
    EXPECT_EQ(marked("\u200Cکتاب\u200C", "کتاب"), V{"کتاب"});
    EXPECT_EQ(marked("می‌شود و میشود و می شود", "می شود"),
              (V{"می‌شود", "میشود", "می شود"}));
    EXPECT_EQ(marked("Python python PYTHON", "pyTHon"), (V{"Python", "python", "PYTHON"}));
    EXPECT_EQ(marked("aaaa", "aa"), (V{"aa", "aa"}));
    EXPECT_EQ(marked("a  b  c", "  "), (V{"  ", "  "}));
    EXPECT_EQ(marked("<b>كتاب</b>", "b>ک"), V{"b>ك"});
    EXPECT_TRUE(marked("کتاب", "").empty());
}

TEST(PhraseFinder, StartsWhereTheTextBegins) {
    EXPECT_TRUE(PhraseFinder("کتاب").startsIn("کتابخانه"));
    EXPECT_TRUE(PhraseFinder("کتاب").startsIn("\u064Eکتاب"));
    EXPECT_TRUE(PhraseFinder("می شود").startsIn("میشود"));
    EXPECT_FALSE(PhraseFinder("کتاب").startsIn("یک کتاب"));
    EXPECT_FALSE(PhraseFinder("کتاب").startsIn(" کتاب"));
}

// Malformed bytes are characters of their own: read backwards they fall as read forwards, and
// only the same byte finds one.
TEST(SearchRule, MalformedBytesReadTheSameBothWays) {
    std::mt19937 random(7);
    const unsigned char bytes[] = {'a',  ' ',  0x80, 0xA7, 0xBF, 0xC2, 0xD8, 0xDB,
                                   0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF8, 0x8C};
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        const int n = int(random() % 9);
        for (int i = 0; i < n; ++i) s += static_cast<char>(bytes[random() % sizeof bytes]);
        std::vector<std::size_t> forward;
        for (std::size_t pos = 0; pos < s.size(); decodeAt(s, pos)) forward.push_back(pos);
        std::vector<std::size_t> backward;
        for (std::size_t pos = s.size(); pos > 0;) {
            decodeBefore(s, pos);
            backward.push_back(pos);
        }
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(backward, forward) << s;
    }
    EXPECT_TRUE(PhraseFinder("x\xA7").foundIn("ax\xA7"));
    EXPECT_FALSE(PhraseFinder("\xA7").foundIn("\xD8\xA7"));  // part of alef
}

// The characters of a text, a malformed byte one of its own.
std::u32string charactersOf(std::string_view s) {
    std::u32string out;
    for (std::size_t pos = 0; pos < s.size();) out += decodeAt(s, pos);
    return out;
}

// The rule as written, on the folded text: each gap tried at every length it may take.
bool referenceAt(const std::u32string& folded, std::size_t at,
                 const std::vector<std::u32string>& pieces, const std::vector<int>& gaps,
                 std::size_t piece, std::size_t& end) {
    const std::u32string& s = pieces[piece];
    if (folded.compare(at, s.size(), s) != 0) return false;
    at += s.size();
    if (piece + 1 == pieces.size()) {
        end = at;
        return true;
    }
    for (int k = 0; k <= gaps[piece]; ++k) {
        if (k > 0 && (at + k > folded.size() || folded[at + k - 1] != U' ')) break;
        if (referenceAt(folded, at + k, pieces, gaps, piece + 1, end)) return true;
    }
    return false;
}

int referenceCount(std::string_view text, std::string_view phrase) {
    const PhrasePattern p = phrasePattern(phrase);
    if (p.pieces.empty()) return 0;
    std::vector<std::u32string> pieces;
    for (const std::string& piece : p.pieces) pieces.push_back(charactersOf(piece));
    const std::u32string folded = charactersOf(foldText(text));
    int n = 0;
    std::size_t end = 0;
    for (std::size_t at = 0; at < folded.size();) {
        if (referenceAt(folded, at, pieces, p.gaps, 0, end)) {
            ++n;
            at = end;
        } else {
            ++at;
        }
    }
    return n;
}

// Texts and phrases of the characters the rule treats apart, against the rule as written.
TEST(PhraseFinder, AgreesWithTheRuleAsWrittenOnManyTexts) {
    const char* const parts[] = {"ک",  "ك", "ت", "ا",      "أ",      "ب",      "ی",      "ي",
                                 "ئ",  "ه", "ة", "\u064E", "\u0640", "\u200C", "\u200D", " ",
                                 "  ", "a", "A", "۱",      "1",      "آ",      "<",      "\xD9"};
    std::mt19937 random(11);
    const auto make = [&](int most) {
        std::string s;
        const int n = 1 + int(random() % unsigned(most));
        for (int i = 0; i < n; ++i) s += parts[random() % std::size(parts)];
        return s;
    };
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = make(12);
        const std::string phrase = make(4);
        SCOPED_TRACE("text \"" + text + "\" phrase \"" + phrase + "\"");
        const int expected = referenceCount(text, phrase);
        const PhraseFinder f(phrase);
        ASSERT_EQ(f.foundIn(text), expected > 0 || f.empty());
        int n = 0;
        std::size_t at = 0;
        while (const auto span = f.findFrom(text, at)) {
            ++n;
            at = span->end;
        }
        ASSERT_EQ(n, expected);
        found += expected > 0;
    }
    EXPECT_GT(found, 1000);
}

}  // namespace
}  // namespace zarvel::text
