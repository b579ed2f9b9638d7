#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarvel {
struct Schema;
struct FillState;
struct SearchState;
namespace db {
class Database;
}
namespace content {
class PageDocument;
}
}  // namespace zarvel

namespace zarvel::search {

// Shown when the phrase is too short to search for.
inline constexpr std::string_view kShortPhraseMessage = "عبارت مناسبي را براي جستجو وارد نکرده ايد";

// At least two characters once the ends are trimmed.
bool isSearchablePhrase(std::string_view boxText);

// The longest phrase that the search boxes take (the window's, the web edition's form), in
// characters, and what is shown for a longer one.
inline constexpr std::size_t kMaxPhraseCharacters = 200;
// Left as written: clang-format counts the bytes of Persian text, not its characters.
// clang-format off
inline constexpr std::string_view kLongPhraseMessage =
    "عبارت جستجو بيش از 200 حرف است؛ عبارت کوتاه‌تري وارد کنيد";
// clang-format on

// At most kMaxPhraseCharacters characters.
bool fitsSearchBox(std::string_view boxText);

// The search flag of the search command's own fill: set while this lives, cleared when it goes,
// also when the fill fails.
class SearchFlag {
public:
    explicit SearchFlag(SearchState& search);
    ~SearchFlag();
    SearchFlag(const SearchFlag&) = delete;
    SearchFlag& operator=(const SearchFlag&) = delete;

private:
    SearchState& search_;
};

// The search command once the phrase has passed, up to its fill: scrolls the page to its top,
// empties the page strip, resets the paging and collects the scope below `scopeId` (-1: all
// subjects). The caller runs the fill while the flag it returns lives.
[[nodiscard]] SearchFlag startSearch(const db::Database& db, const Schema& schema,
                                     FillState& paging, SearchState& search,
                                     content::PageDocument& document, std::int32_t scopeId);

}  // namespace zarvel::search
