#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/utf8.h"
#include "app/db/icu_library.h"
#include "app/db/persian_order.h"

namespace zarvel::db {
namespace {

// ICU's collator for "fa", then the bytes, as the collation sorts.
class Collator {
public:
    Collator() {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = icu::functions().collatorOpen("fa", &status);
        EXPECT_TRUE(U_SUCCESS(status));
    }
    ~Collator() { icu::functions().collatorClose(collator_); }
    int compare(const std::string& a, const std::string& b) const {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = icu::functions().collatorCompareUtf8(
            collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
            static_cast<int32_t>(b.size()), &status);
        if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
        return (a > b) - (a < b);
    }

private:
    UCollator* collator_ = nullptr;
};

// Every character the table places, the non-joiner too.
std::vector<std::string> tableCharacters() {
    const std::u32string all =
        U" _-,\u060C:!\u061F.\u00AB\u00BB()/0123456789"
        U"آابپتثجچحخدذرزژسشصضطظعغفقکكگلمنوهةیىي\u200C";
    std::vector<std::string> out;
    for (const char32_t c : all) {
        std::string s;
        text::appendCodePoint(s, c);
        out.push_back(s);
    }
    return out;
}

TEST(PersianOrder, PlacesTitlesAsTheCollatorDoes) {
    const Collator collator;
    const std::vector<std::string> one = tableCharacters();
    std::vector<std::string> shortTitles = {""};
    for (const std::string& a : one) {
        shortTitles.push_back(a);
        for (const std::string& b : one) shortTitles.push_back(a + b);
    }
    const auto check = [&](const std::string& a, const std::string& b) {
        const std::optional<int> got = comparePersianTitles(a, b);
        ASSERT_TRUE(got.has_value()) << a << " | " << b;
        const int sign = (*got > 0) - (*got < 0);
        ASSERT_EQ(sign, collator.compare(a, b)) << "«" << a << "» against «" << b << "»";
    };
    // Every title of one character against every title of up to two.
    for (const std::string& b : shortTitles) {
        check("", b);
        for (const std::string& a : one) check(a, b);
    }
    // Longer ones, many alike but for a letter or two, or a start of the other.
    std::mt19937 random(24);
    const auto pick = [&] { return one[random() % one.size()]; };
    for (int n = 0; n < 20000; ++n) {
        std::string a;
        for (std::size_t k = random() % 9; k > 0; --k) a += pick();
        std::string b = a;
        switch (n % 3) {
            case 0:
                b.clear();
                for (std::size_t k = random() % 9; k > 0; --k) b += pick();
                break;
            case 1:
                b += pick();
                break;
            default:
                b = pick() == one[0] ? pick() + a : a + pick() + pick();
        }
        check(a, b);
    }
}

TEST(PersianOrder, LeavesToTheCollatorWhatItCannotPlace) {
    for (const std::string title : {
             "Python",            // Latin letters differ by case at the third level
             "فصل ۱",             // Persian digits share the weights of the Western ones
             "\xD8\xA7\xD9\x94",  // alef and a hamza above make another letter
             "أمير", "کتاب\xF0\x9F\x98\x80",
             "کتاب\xFF",  // not UTF-8
         }) {
        EXPECT_FALSE(comparePersianTitles(title, "کتاب").has_value()) << title;
        EXPECT_FALSE(comparePersianTitles("کتاب", title).has_value()) << title;
    }
}

}  // namespace
}  // namespace zarvel::db
