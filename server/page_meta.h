#pragma once

#include <string>
#include <string_view>

namespace zarvel {
struct Schema;
struct FillState;
namespace content {
struct PageParameters;
}
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::server {

struct WebQuery;

// What a served page is about, in plain text: its title names the page's question or subject
// and the collection; its description says what the page holds, for search engines and
// shared links.
struct PageMeta {
    std::string title;
    std::string description;
    // False for a page of what the collection does not hold: a subject or question id with no
    // row, a letter outside the bar, a page number past the last page.
    bool exists = true;
    // Seconds after which the browser loads the page again (a page that asks to wait); 0: never.
    int refreshAfter = 0;
};

// The title and description of a page just filled: `filled` is the fill part of the state after it
// (the page number and counts), `parameters` those of the page's address.
PageMeta pageMeta(const db::Database& db, const Schema& schema, const FillState& filled,
                  const content::PageParameters& parameters, const WebQuery& query,
                  std::string_view collection);

// A page that shows a message instead, such as a link that cannot be read.
PageMeta messageMeta(std::string_view message, std::string_view collection);

}  // namespace zarvel::server
