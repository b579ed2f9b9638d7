#pragma once

#include <string>
#include <string_view>

namespace zarvel {
struct Schema;
struct FillState;
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::content {

struct PageParameters;

// What a page just filled is about, in plain text, for its title: the question's title, the
// subject's, the letter's ("حرف ب"), or the search ("جستجوي" and the phrase), with the page of
// a list after its first ("، صفحه 2 از 5"); nothing on the latest questions, which are the
// collection's own page. `filled` is the state after the fill, `parameters` those of the page's
// address; `searchPhrase` is the phrase of a results page, null on any other.
std::string pageTitle(const db::Database& db, const Schema& schema, const FillState& filled,
                      const PageParameters& parameters, const std::string* searchPhrase);

// ", page 2 of 5" for the later pages of a list; nothing on its first.
std::string pageOfList(const FillState& filled);

}  // namespace zarvel::content
