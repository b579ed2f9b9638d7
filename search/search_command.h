#pragma once

#include <cstdint>
#include <functional>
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

// The search command once the phrase has passed: scrolls the page to its top, empties the page
// strip, resets the paging, collects the scope below `scopeId` (-1: all subjects) and runs
// `fill` with the search flag set, which is cleared again afterwards.
void runSearch(const db::Database& db, const Schema& schema, FillState& paging, SearchState& search,
               content::PageDocument& document, std::int32_t scopeId,
               const std::function<void()>& fill);

}  // namespace zarvel::search
