#pragma once

#include <cstdint>
#include <string>

#include "app/db/query.h"
#include "content/reader_views.h"

namespace zarvel {
struct ReaderSettings;
struct Schema;
struct FillState;
struct ViewerState;
class KeptPages;
}  // namespace zarvel

namespace zarvel::content {

class PageDocument;
struct PageParameters;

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
    // Reads the state; writes only its fill part, `fill`.
    ContentBuilder(const db::Database& db, const Schema& schema, const ReaderSettings& settings,
                   const ViewerState& state, FillState& fill);

    // The page's parameters, read from its address once; `document` takes the page strip.
    std::string createContent(const PageParameters& parameters, std::int32_t currentId,
                              const SearchBox& box, PageDocument& document);

    // The reader's own pages ("?view=favourites", reader_views.h), from these sources, which
    // must outlive the builder; without them such an address is an ordinary page.
    void setViews(const ViewSources* views) { views_ = views; }

private:
    enum class PageKind { Letter, Question, SearchResults, Latest, Subject };

    // What the address of the page asks for.
    struct Request {
        PageKind kind = PageKind::Subject;
        std::int32_t currentId = 0;
        std::string phrase;    // the search phrase of the box, as the search reads it
        std::string alphabet;  // "1" on a letter's page
        std::string showId;    // the question shown, "0" on a list
    };

    Request readRequest(std::int32_t currentId, const SearchBox& box,
                        const PageParameters& parameters) const;
    // Opens the question query of the page and sets the paging fields of the state; gives the
    // number of rows before the page's first.
    std::int64_t openQuestions(const Request& request, const PageParameters& parameters);
    void setQuestionQuery(const Request& request, const PageParameters& parameters);
    std::string headerOf(const Request& request, const PageParameters& parameters) const;

    void appendFrameStart(std::string& page, const std::string& header) const;
    void appendAlphabetBar(std::string& page) const;
    void appendTitleBar(std::string& page, const std::string& header) const;
    void appendBackLink(std::string& page, const PageParameters& parameters) const;
    void appendSubjectGrid(std::string& page, const Request& request);
    void setSubjectQuery(const Request& request);
    void appendQuestionRows(std::string& page, const Request& request, std::int64_t offset);
    void appendFrameEnd(std::string& page) const;

    // reader_views.cpp
    std::string createView(ReaderView view);
    void appendKeptRows(std::string& page, const KeptPages* list, ReaderView view);

    const db::Database& db_;
    const Schema& schema_;
    const ReaderSettings& settings_;
    const ViewerState& state_;
    FillState& fill_;
    db::Query questionQuery_;  // the rows of the page
    db::Query subjectQuery_;   // the subject grid
    const ViewSources* views_ = nullptr;
};

}  // namespace zarvel::content
