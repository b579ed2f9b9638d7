#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/persian_fold.h"
#include "app/db/search_index/folded_search.h"

namespace zarvel::db {
namespace {

bool reference(const std::string& haystack, const std::string& phrase) {
    return text::foldForSearch(haystack).find(text::foldForSearch(phrase)) != std::string::npos;
}

TEST(FoldedNeedle, FindsThePhraseAsTheFoldedTextHoldsIt) {
    struct Case {
        const char* haystack;
        const char* phrase;
        bool found;
    };
    const Case cases[] = {
        {"کتاب خوب", "کتاب", true},
        {"كتاب خوب", "کتاب", true},  // Arabic kaf in the text
        {"کتاب خوب", "كتاب", true},  // and in the phrase
        {"علي و علی و على", "علی و علي", true},
        {"ياد", "یاد", true},
        {"Python و SQL", "python", true},
        {"python", "PYTHON", true},
        {"PyThOn", "yTh", true},
        {"100% درست", "0%", true},
        {"100 درست", "%", false},  // "%" is a plain character
        {"user_name", "r_n", true},
        {"username", "r_n", false},  // and so is "_"
        {"<b>کتاب</b> خوب", "</b> خو", true},
        {"a", "ab", false},
        {"", "a", false},
        {"anything", "", true},
        {"ÀB", "àb", false},  // only Latin A-Z fold, as LIKE does
        {"یک", "یک", true},
        {"يك", "یک", true},           // no byte of the phrase is left alone by folding
        {"\xD9", "\xD9", true},       // a lone lead byte at the end
        {"a\xD9\x8A", "\x8C", true},  // bytes are compared, as the folded text holds them
        {"a\xD9\x8A", "\xDB\x8C", true},
        {"\x8A", "\x8A", true},  // a continuation without its lead stays itself
        {"\xD9\x8A", "\x8A", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldedNeedle(c.phrase).foundIn(c.haystack), c.found)
            << c.haystack << " / " << c.phrase;
        EXPECT_EQ(reference(c.haystack, c.phrase), c.found) << c.haystack << " / " << c.phrase;
    }
}

// Texts and phrases drawn from the bytes that folding treats specially, compared with folding
// the whole text and searching it.
TEST(FoldedNeedle, AgreesWithFoldingTheWholeText) {
    const std::vector<std::string> pieces = {
        "ی", "ي", "ى",    "ک",    "ك",    "ت",    "ا",    "a",    "A",    "z",    "Z",   " ",
        "%", "_", "\xD9", "\x8A", "\x83", "\x89", "\xDB", "\xDA", "\x8C", "\xA9", "<p>", "\"",
    };
    std::mt19937 random(7);
    const auto text = [&](int maxPieces) {
        std::string s;
        const int n = static_cast<int>(random() % static_cast<unsigned>(maxPieces + 1));
        for (int i = 0; i < n; ++i) s += pieces[random() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string haystack = text(30);
        std::string phrase = text(4);
        // Half the phrases are cut out of the text, so that many of them are found.
        if (round % 2 == 0 && !haystack.empty()) {
            const std::size_t at = random() % haystack.size();
            phrase = haystack.substr(at, random() % 9);
            if (round % 4 == 0) phrase = text::foldForSearch(phrase);
        }
        ASSERT_EQ(FoldedNeedle(phrase).foundIn(haystack), reference(haystack, phrase))
            << "text \"" << haystack << "\" phrase \"" << phrase << "\"";
    }
}

}  // namespace
}  // namespace zarvel::db
