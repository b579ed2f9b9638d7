#include "content/content_builder.h"

#include <algorithm>
#include <limits>

#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/database.h"
#include "content/alphabet.h"
#include "content/answer_rewriting.h"
#include "content/breadcrumb.h"
#include "content/html_text.h"
#include "content/page_address.h"
#include "content/page_document.h"
#include "content/pager.h"
#include "content/search_results_query.h"

namespace zarvel::content {

namespace {

constexpr std::string_view kFontMaroon = "<font class=\"h4\" style=\"color:maroon\">";

std::string letterHeader(std::int32_t letter) {
    std::string h =
        "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
        "width=\"100%\"> حرف  ";
    h += kFontMaroon;
    h += letterAt(letter);
    h += "</font></td>";
    h += "  </tr>";
    h += "</table>";
    return h;
}

std::string searchHeader(const std::string& phrase, const FillState& s) {
    std::string h =
        "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
        "width=\"100%\" > جستجوي عبارت ";
    h += kFontMaroon;
    h += escapeHtml(phrase);
    h += "</font></td>";
    h += "    <td align=\"left\" nowrap> تعداد کل نتايج ";
    h += kFontMaroon;
    h += std::to_string(s.recordCount);
    h += "&nbsp;&nbsp;&nbsp;</font></td>";
    if (s.recordCount > 0) {
        h += "<td align=\"left\" nowrap> صفحه ";
        h += kFontMaroon;
        h += std::to_string(s.currentPage) + " از " + std::to_string(s.pageCount);
        h += "</font></td>";
    }
    h += "</tr></table>";
    return h;
}

std::string latestHeader(const FillState& s) {
    std::string h =
        "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
        "width=\"100%\" >  آخرين سوالات</td>    <td align=\"left\" nowrap> تعداد ";
    h += kFontMaroon;
    h += std::to_string(s.recordCount);
    h += "&nbsp;&nbsp;&nbsp;</font></td>";
    h += "    <td align=\"left\" nowrap> صفحه ";
    h += kFontMaroon;
    h += std::to_string(s.currentPage) + " از " + std::to_string(s.pageCount);
    h += "</font></td>";
    h += "  </tr>";
    h += "</table>";
    return h;
}

// Letter 1 is also alef with madda; the yeh and kaf letters take all their forms.
std::string letterCondition(const std::string& titleCol, std::int32_t letter) {
    std::vector<std::string_view> forms = {letterAt(letter)};
    if (letter == 1) forms.push_back(kAlefMadda);
    if (letter == 25) forms.push_back("ك");
    if (letter == 32) forms.insert(forms.end(), {"ی", "ى"});
    std::string where;
    for (const std::string_view f : forms) {
        if (!where.empty()) where += " or ";
        where += "Left(" + titleCol + ",1)='" + std::string(f) + "'";
    }
    return where;
}

}  // namespace

ContentBuilder::ContentBuilder(const db::Database& db, const Schema& schema,
                               const ReaderSettings& settings, const ViewerState& state,
                               FillState& fill)
    : db_(db),
      schema_(schema),
      settings_(settings),
      state_(state),
      fill_(fill),
      questionQuery_(db),
      subjectQuery_(db) {}

// Every page is the same frame: the alphabet bar, the title bar with the header of its kind,
// the back link to the search results, the subject grid of a list and the question rows.
std::string ContentBuilder::createContent(const PageParameters& parameters, std::int32_t currentId,
                                          const SearchBox& box, PageDocument& document) {
    if (views_ && !state_.searchMode) {
        if (const ReaderView view = readerViewOf(parameters); view != ReaderView::None)
            return createView(view);
    }
    const Request request = readRequest(currentId, box, parameters);
    const std::int64_t offset = openQuestions(request, parameters);
    std::string page;
    page.reserve(16384);
    appendFrameStart(page, headerOf(request, parameters));
    appendBackLink(page, parameters);
    if (request.showId == "0") appendSubjectGrid(page, request);
    appendQuestionRows(page, request, offset);
    appendFrameEnd(page);
    createPager(state_, currentId, document);
    return page;
}

ContentBuilder::Request ContentBuilder::readRequest(std::int32_t currentId, const SearchBox& box,
                                                    const PageParameters& parameters) const {
    Request r;
    r.currentId = currentId;
    r.phrase = getSearchPhrase(box.text, box.exact);
    r.alphabet = parameters.alphabet;
    r.showId = parameters.showId;
    if (r.alphabet == "1" && currentId != -1) {
        r.kind = PageKind::Letter;
    } else if (r.showId != "0" && !state_.searchMode) {
        r.kind = PageKind::Question;
    } else if (currentId == -1) {
        r.kind = PageKind::SearchResults;
    } else if (currentId == 0) {
        r.kind = PageKind::Latest;
    } else {
        r.kind = PageKind::Subject;
    }
    return r;
}

void ContentBuilder::setQuestionQuery(const Request& r, const PageParameters& parameters) {
    const Schema& sc = schema_;
    switch (r.kind) {
        case PageKind::Letter:
            questionQuery_.setSql("Select * from " + sc.questionsTable + " Where 1=2");
            break;
        case PageKind::Question:
            questionQuery_.setSql("Select * from " + sc.questionsTable + " Where " +
                                  sc.questionIdCol + "=" +
                                  std::to_string(parameters.showIdNumber()));
            break;
        case PageKind::SearchResults:
            setSearchResultsQuery(questionQuery_, sc, state_.scopeIds, r.phrase);
            break;
        case PageKind::Latest:
            questionQuery_.setSql("Select TOP 10 * from " + sc.questionsTable + " order by " +
                                  sc.questionIdCol + " desc");
            break;
        case PageKind::Subject:
            questionQuery_.setSql("Select * from " + sc.questionsTable + " Where " +
                                  sc.questionSubjectCol + "=" + std::to_string(r.currentId));
            break;
    }
}

// A page number below 1 from an edited address shows page 1.
std::int64_t ContentBuilder::openQuestions(const Request& r, const PageParameters& parameters) {
    FillState& f = fill_;
    const std::int32_t size = state_.pageSize;
    setQuestionQuery(r, parameters);
    questionQuery_.open();
    f.recordCount = questionQuery_.recordCount();
    f.pageCount = size > 0 ? (f.recordCount + size - 1) / size : 0;
    if (state_.searchMode) {
        f.currentPage = 1;
    } else {
        f.currentPage = std::max(parameters.pageNumber(), 1);
    }
    const std::int64_t offset = (std::int64_t{f.currentPage} - 1) * size;
    questionQuery_.moveBy(static_cast<std::int32_t>(
        std::min<std::int64_t>(offset, std::numeric_limits<std::int32_t>::max())));
    return offset;
}

std::string ContentBuilder::headerOf(const Request& r, const PageParameters& parameters) const {
    switch (r.kind) {
        case PageKind::Letter:
            return letterHeader(r.currentId);
        case PageKind::Question:
            return createNavigation(db_, schema_, state_, fill_, parameters.idNumber());
        case PageKind::SearchResults:
            return searchHeader(r.phrase, state_);
        case PageKind::Latest:
            return latestHeader(state_);
        case PageKind::Subject:
            return createNavigation(db_, schema_, state_, fill_, r.currentId);
    }
    return {};
}

void ContentBuilder::appendFrameStart(std::string& page, const std::string& header) const {
    page +=
        "<table width=\"704px\" dir=\"rtl\" cellpadding=0 cellspacing=0 style=\"border:solid 0px "
        "silver\">";
    appendAlphabetBar(page);
    appendTitleBar(page, header);
    page +=
        "<tr><td colspan=\"3\" width=\"100%\" height=\"100%\" style=\"border-right:solid 1px "
        "#449e45 ; border-left:solid 1px #449e45\">";
    page += "<table border=0><tr><td>";
}

void ContentBuilder::appendAlphabetBar(std::string& page) const {
    const ViewerState& s = state_;
    page += "<tr>";
    page += "\t<td colspan=\"3\">";
    page +=
        "\t  <table align=\"right\" dir=\"rtl\" cellpadding=0 cellspacing=0 "
        "style=\"border:solid 0px silver\">";
    page += "      <tr>";
    for (std::int32_t n = 1; n <= 32; ++n) {
        page +=
            "\t      <td align=\"center\" width=\"22px\" height=\"20px\" class=\"h4\" "
            "style=\"background-repeat:no-repeat\" background=\"";
        page += s.dataDir;
        page += "images/abcd.jpg\"><a class=\"abcd\" href=\"";
        page += s.indexPath;
        page += "?id=" + std::to_string(n);
        page += "?alphabet=1\">";
        page += letterAt(n);
        page += "</a></td>";
    }
    page += "      </tr>";
    page += "\t  </table>";
    page += "  </td>";
    page += "</tr>";
}

void ContentBuilder::appendTitleBar(std::string& page, const std::string& header) const {
    const ViewerState& s = state_;
    page += "<tr>";
    page += "\t<td colspan=\"3\">";
    page +=
        "\t  <table align=\"right\" dir=\"rtl\" cellpadding=0 cellspacing=0 "
        "style=\"border:solid 0px red\">";
    page += "      <tr>";
    page += "\t      <td align=\"right\"><img src=\"";
    page += s.dataDir;
    page += "images/center-right.jpg\"></td>";
    page += "\t      <td align=\"right\" width=\"100%\" nowrap background=\"";
    page += s.dataDir;
    page += "images/center-back.jpg\" style=\"backgrond-repeat:repeat-x;padding-right:5px;\">";
    page += header;
    page += "</td>";
    page += "\t      <td align=\"left\"><img src=\"";
    page += s.dataDir;
    page += "images/center-left.jpg\"></td>";
    page += "      </tr>";
    page += "\t  </table>";
    page += "  </td>";
    page += "</tr>";
}

// A question opened from the search results links back to their page.
void ContentBuilder::appendBackLink(std::string& page, const PageParameters& parameters) const {
    const std::string& backPage = parameters.backPage;
    if (backPage == "0") return;
    page +=
        "<tr><td colspan=\"3\" align=\"left\" valign=\"top\" class=\"Title\" nowrap "
        "style=\"text-align:left;font-family:tahoma;font-size:12px;font-weight:normal\"><a "
        "href=\"?id=-1?page=";
    page += escapeHtml(backPage);
    page += escapeHtml(state_.searchLinkSuffix);
    page += "\">بازگشت به نتايج جستجو</a></td></tr>";
}

// A letter's page lists the subjects whose title starts with it; a subject's, its children.
// A letter number outside the bar finds no subject.
void ContentBuilder::setSubjectQuery(const Request& r) {
    const Schema& sc = schema_;
    subjectQuery_.setSql({});
    if (r.alphabet == "1" && r.currentId != -1) {
        subjectQuery_.setSql("Select * from " + sc.subjectsTable + " Where " +
                             (isLetterNumber(r.currentId)
                                  ? letterCondition(sc.subjectTitleCol, r.currentId)
                                  : std::string("1=2")));
    } else if (r.currentId != 0) {
        subjectQuery_.setSql("Select * from " + sc.subjectsTable + " Where " + sc.subjectParentCol +
                             "=" + std::to_string(r.currentId) + " order by " + sc.subjectTitleCol);
    }
}

void ContentBuilder::appendSubjectGrid(std::string& page, const Request& r) {
    const ViewerState& s = state_;
    const Schema& sc = schema_;
    setSubjectQuery(r);
    if (subjectQuery_.sql().empty()) return;
    page += "<tr><td colspan=\"3\">";
    page +=
        "  <table align=\"right\" dir=\"rtl\" cellpadding=5 cellspacing=5 "
        "style=\"border:solid 0px red\">";
    page += "    <tr>";
    subjectQuery_.open();
    for (int count = 0; !subjectQuery_.eof(); ++count, subjectQuery_.next()) {
        if (count >= 2 && count % 2 == 0) page += "</tr><tr>";
        page += "<td align=\"right\" width=\"33%\"><img src=\"";
        page += s.dataDir;
        page += "images/folder.gif\">&nbsp;&nbsp;<a class=\"subMenu\" href=\"";
        page += s.indexPath;
        page += "?id=" + subjectQuery_.fieldAsText(sc.subjectIdCol);
        page += "\">";
        page += subjectQuery_.valueAsText(sc.subjectTitleCol);
        page += " <font class=\"h4\" style=\"color:gray\"> [";
        page += std::to_string(subjectQuery_.fieldAsInteger("totalSubMenus"));
        page += " زيرشاخه و ";
        page += std::to_string(subjectQuery_.fieldAsInteger("totalQuestions"));
        page += " سوال]</font>";
        page += "</a></td>";
    }
    page += "    </tr>";
    page += "  </table>";
    page += "</td></tr>";
}

// A list shows numbered title links, the phrase marked on search results; a question shows its
// title and answer, the phrase marked when it was opened from the results.
void ContentBuilder::appendQuestionRows(std::string& page, const Request& r, std::int64_t offset) {
    const ViewerState& s = state_;
    const Schema& sc = schema_;
    const bool marked = r.currentId == -1 || r.showId != "0";
    const bool listRows = r.showId == "0" || s.searchMode;
    const std::string backSuffix =
        r.currentId == -1 ? "?backPage=" + std::to_string(s.currentPage) + s.searchLinkSuffix
                          : std::string{};
    std::int32_t k = 0;
    while (!questionQuery_.eof() && k < s.pageSize) {
        ++k;
        const std::string id = questionQuery_.fieldAsText(sc.questionIdCol);
        const std::string subject = questionQuery_.fieldAsText(sc.questionSubjectCol);
        std::string title = questionQuery_.fieldAsText(sc.questionTitleCol);
        std::string answer =
            rewriteAnswer(questionQuery_.fieldAsText(sc.questionAnswerCol), settings_);
        if (marked) {
            title = highlightPhrase(title, r.phrase, db_.folding());
            answer = highlightPhrase(answer, r.phrase, db_.folding());
        }
        if (listRows) {
            page +=
                "<tr><td  align=\"center\" valign=\"top\" class=\"Title\" nowrap "
                "style=\"text-align:center;font-family:tahoma;font-size:12px;font-weight:"
                "normal\">";
            page += std::to_string(offset + k) + " - ";
            page += "</td><td colspan=\"2\" class=\"Title\" width=\"100%\"><a href=\"?id=";
            page += subject + "?showId=" + id + backSuffix;
            page += "\">";
            page += title;
            page += "</a></td></tr>";
        } else {
            page +=
                "<tr><td  align=\"center\" valign=\"top\" nowrap ></td><td colspan=\"2\" "
                "style=\"text-align:right;font-family:tahoma;font-size:10px;font-weight:Bold;"
                "padding:5,5,10,5\" width=\"100%\">";
            page += title;
            page += "</td></tr>";
        }
        if (r.showId != "0" && !s.searchMode) {
            page += "<tr><td colspan=\"3\" class=\"Answer\">";
            page += answer;
            page += "</td></tr>";
        }
        questionQuery_.next();
    }
    if (k == 0) {
        page +=
            "<tr><td align=\"center\" valign=\"top\" class=\"Title\" nowrap "
            "style=\"text-align:center\"></td><td colspan=\"2\" class=\"Title\">هيچ سوالي "
            "يافت نشد</td></tr>";
    }
}

void ContentBuilder::appendFrameEnd(std::string& page) const {
    const ViewerState& s = state_;
    page += "</td></tr></table>";
    page += "</td></tr>";
    page += "<tr><td colspan=\"3\" valign=\"top\">";
    page += "<table cellpadding=\"0\" cellspacing=\"0\" dir=\"ltr\"><tr><td><img src=\"";
    page += s.dataDir;
    page +=
        "images/footer_left.jpg\"><td width=\"100%\" style=\"border-bottom:solid 1px "
        "#449e45\">&nbsp;</td></td><td><img src=\"";
    page += s.dataDir;
    page += "images/footer_right.jpg\"></td></tr>";
    page += "</td></tr>";
    page += "</table><br><br>";
}

}  // namespace zarvel::content
