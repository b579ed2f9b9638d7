#pragma once

#include <optional>
#include <string_view>

namespace zarvel::db {

// The order of ICU's Persian collator ("fa") for titles made only of the Persian and Arabic
// letters of Persian text, Western digits, spaces and the common marks: the collator's own
// weights of those characters, so that most pages sort their titles without loading ICU. The
// Arabic kaf and yeh and the teh marbuta come after their Persian letters only where nothing
// else differs; the zero-width non-joiner counts for nothing. Titles the collator calls equal
// go by their bytes, as the collation does.
//
// Negative, zero or positive; nothing when either title holds a character outside the table
// (or is not UTF-8), which only the collator itself can place.
std::optional<int> comparePersianTitles(std::string_view a, std::string_view b);

}  // namespace zarvel::db
