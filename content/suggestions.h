#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel {
struct Schema;
namespace db {
class Database;
class TitleList;
}  // namespace db
}  // namespace zarvel

namespace zarvel::content {

// A question offered under the search box: its page is "?id=<subject>?showId=<id>".
struct Suggestion {
    std::string id;
    std::string subject;
    std::string title;
};

inline constexpr std::size_t kMaxSuggestions = 10;
// Past this, the titles are not shown: the next key is on its way.
inline constexpr std::chrono::milliseconds kSuggestionBudget{30};

// The questions whose titles hold the phrase by the search's rule, best first (the titles that
// begin with it, then the others, each in the search's order), read from `db`. Nothing when the
// titles took longer than the budget.
std::optional<std::vector<Suggestion>> suggestionsFor(const db::Database& db, const Schema& schema,
                                                      const db::TitleList& titles,
                                                      std::string_view phrase);

// A suggestion's page address parameters.
std::string suggestionParameters(const Suggestion& s);

}  // namespace zarvel::content
