#pragma once

#include <string>
#include <string_view>

namespace zarvel::text {

// The Arabic and Persian forms of yeh (U+064A, U+06CC, U+0649) become one letter, and so do
// the two kafs (U+0643, U+06A9). Each is two bytes in UTF-8, so the folded text keeps the byte
// positions of the original and a match found in it can mark the original.
std::string foldPersian(std::string_view s);

// foldPersian, and Latin capitals to small letters, as SQL's LIKE compares.
std::string foldForSearch(std::string_view s);

// foldForSearch on a buffer in place, for hot loops that reuse one buffer.
void foldForSearchInPlace(std::string& s);

}  // namespace zarvel::text
