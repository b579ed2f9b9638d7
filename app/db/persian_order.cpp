#include "app/db/persian_order.h"

#include <array>
#include <cstdint>

#include "app/core/utf8.h"

namespace zarvel::db {

namespace {

// A character's place: its primary weight's rank (0: outside the table), and which of the
// letters that share it it is.
struct Weight {
    std::uint8_t primary = 0;
    std::uint8_t secondary = 0;
};

constexpr char32_t kZeroWidthNonJoiner = 0x200C;

// The characters in the collator's order, those that differ only at the second level
// together, the first of them the plain one.
constexpr std::array<std::array<char32_t, 3>, 57> kOrder = {{
    {U' '},      {U'_'},       {U'-'},
    {U','},      {U'\u060C'},  {U':'},
    {U'!'},      {U'\u061F'},  {U'.'},
    {U'\u00AB'}, {U'\u00BB'},  {U'('},
    {U')'},      {U'/'},       {U'0'},
    {U'1'},      {U'2'},       {U'3'},
    {U'4'},      {U'5'},       {U'6'},
    {U'7'},      {U'8'},       {U'9'},
    {U'آ'},      {U'ا'},       {U'ب'},
    {U'پ'},      {U'ت'},       {U'ث'},
    {U'ج'},      {U'چ'},       {U'ح'},
    {U'خ'},      {U'د'},       {U'ذ'},
    {U'ر'},      {U'ز'},       {U'ژ'},
    {U'س'},      {U'ش'},       {U'ص'},
    {U'ض'},      {U'ط'},       {U'ظ'},
    {U'ع'},      {U'غ'},       {U'ف'},
    {U'ق'},      {U'ک', U'ك'}, {U'گ'},
    {U'ل'},      {U'م'},       {U'ن'},
    {U'و'},      {U'ه', U'ة'}, {U'ی', U'ى', U'ي'},
}};

// The table covers ASCII, the Arabic block and the two guillemets.
struct Table {
    std::array<Weight, 0x80> ascii{};
    std::array<Weight, 0x100> arabic{};
    Weight leftGuillemet;
    Weight rightGuillemet;
};

constexpr Table makeTable() {
    Table t;
    for (std::size_t p = 0; p < kOrder.size(); ++p) {
        for (std::size_t s = 0; s < kOrder[p].size() && kOrder[p][s] != 0; ++s) {
            const char32_t c = kOrder[p][s];
            const Weight w{static_cast<std::uint8_t>(p + 1), static_cast<std::uint8_t>(s)};
            if (c < 0x80) {
                t.ascii[c] = w;
            } else if (c >= 0x600 && c < 0x700) {
                t.arabic[c - 0x600] = w;
            } else {
                (c == U'\u00AB' ? t.leftGuillemet : t.rightGuillemet) = w;
            }
        }
    }
    return t;
}

constexpr Table kTable = makeTable();

// The character's weight; primary 0 for one outside the table.
Weight weightOf(char32_t c) {
    if (c < 0x80) return kTable.ascii[c];
    if (c >= 0x600 && c < 0x700) return kTable.arabic[c - 0x600];
    if (c == U'\u00AB') return kTable.leftGuillemet;
    if (c == U'\u00BB') return kTable.rightGuillemet;
    return {};
}

bool allInTable(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t c = text::nextCodePoint(s, pos);
        if (c != kZeroWidthNonJoiner && weightOf(c).primary == 0) return false;
    }
    return true;
}

// The next weight of the title from pos on, the non-joiners passed over; primary 0 at its end.
Weight nextWeight(std::string_view s, std::size_t& pos) {
    while (pos < s.size()) {
        const char32_t c = text::nextCodePoint(s, pos);
        if (c != kZeroWidthNonJoiner) return weightOf(c);
    }
    return {};
}

int sign(int n) {
    return (n > 0) - (n < 0);
}

}  // namespace

std::optional<int> comparePersianTitles(std::string_view a, std::string_view b) {
    // A character outside the table may also change the weight of the one before it.
    if (!allInTable(a) || !allInTable(b)) return std::nullopt;
    // The first level decides first, over the whole titles; a title that is the start of the
    // other comes first. The second level then, at its first difference.
    int secondary = 0;
    std::size_t pa = 0;
    std::size_t pb = 0;
    for (;;) {
        const Weight wa = nextWeight(a, pa);
        const Weight wb = nextWeight(b, pb);
        if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
        if (wa.primary == 0) break;
        if (secondary == 0 && wa.secondary != wb.secondary)
            secondary = wa.secondary < wb.secondary ? -1 : 1;
    }
    if (secondary != 0) return secondary;
    return sign(a.compare(b));
}

}  // namespace zarvel::db
