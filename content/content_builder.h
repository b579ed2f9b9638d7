#pragma once

#include <cstdint>
#include <string>

#include "app/db/query.h"

namespace zarvel {
struct ReaderSettings;
struct Schema;
struct ViewerState;
}  // namespace zarvel

namespace zarvel::content {

class PageDocument;

// What the search controls of the window hold when a page is built.
struct SearchBox {
    std::string text;
    bool exact = false;
};

// Builds the HTML of the element "page_content" for the five page kinds: latest questions,
// subject, letter, question and search results. Sets the paging fields of the state and puts
// the page strip into "google".
class ContentBuilder {
public:
    ContentBuilder(const db::Database& db, const Schema& schema, const ReaderSettings& settings,
                   ViewerState& state);

    std::string createContent(std::int32_t currentId, const SearchBox& box, PageDocument& document);

private:
    const db::Database& db_;
    const Schema& schema_;
    const ReaderSettings& settings_;
    ViewerState& state_;
    db::Query questionQuery_;  // the rows of the page
    db::Query subjectQuery_;   // the subject grid
};

}  // namespace zarvel::content
