#include "content/reader_views.h"

#include <array>
#include <ctime>

#include "app/core/kept_pages.h"
#include "app/core/reader_commands.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "content/breadcrumb.h"
#include "content/content_builder.h"
#include "content/html_text.h"
#include "content/page_address.h"
#include "content/plain_text.h"

namespace zarvel::content {

namespace {

struct ViewName {
    ReaderView view;
    std::string_view name;
    std::string_view title;
};

constexpr std::array<ViewName, 3> kViews{{
    {ReaderView::Favourites, "favourites", "علاقه‌مندی‌ها"},
    {ReaderView::History, "history", "تاریخچه"},
    {ReaderView::Shortcuts, "shortcuts", "میان‌برهای صفحه‌کلید"},
}};

struct CivilDay {
    int year;
    int month;
    int day;
};

CivilDay localDay(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// The arithmetic of the Persian calendar's 33-year cycles, from the Gregorian date.
CivilDay persianDate(CivilDay g) {
    static constexpr std::array<int, 12> kDaysBefore{0,   31,  59,  90,  120, 151,
                                                     181, 212, 243, 273, 304, 334};
    int jy = g.year > 1600 ? 979 : 0;
    const int gy = g.year - (g.year > 1600 ? 1600 : 621);
    const int gy2 = g.month > 2 ? gy + 1 : gy;
    long days = 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 - 80 + g.day +
                kDaysBefore[static_cast<std::size_t>(g.month - 1)];
    jy += 33 * static_cast<int>(days / 12053);
    days %= 12053;
    jy += 4 * static_cast<int>(days / 1461);
    days %= 1461;
    if (days > 365) {
        jy += static_cast<int>((days - 1) / 365);
        days = (days - 1) % 365;
    }
    const auto d = static_cast<int>(days);
    if (d < 186) return {jy, 1 + d / 31, 1 + d % 31};
    return {jy, 7 + (d - 186) / 30, 1 + (d - 186) % 30};
}

bool sameDay(CivilDay a, CivilDay b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

const char* const kNotThere = "این صفحه دیگر در این مجموعه نیست";

// With Ctrl+D or the star, add the question or subject being read to this list.
const char* const kNoFavourites =
    "هنوز علاقه‌مندی‌ای نیست: "
    "با Ctrl+D یا دکمه ستاره، "
    "پرسش یا موضوعی را که "
    "می‌خوانید به این فهرست "
    "بیفزایید.";

std::string countHeader(std::string_view title, std::size_t count) {
    return "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
           "width=\"100%\" > " +
           std::string(title) +
           "</td>    <td align=\"left\" nowrap> تعداد <font class=\"h4\" "
           "style=\"color:maroon\">" +
           persianDigits(std::to_string(count)) + "&nbsp;&nbsp;&nbsp;</font></td>  </tr></table>";
}

std::string messageRow(std::string_view text) {
    return "<tr><td></td><td colspan=\"2\" class=\"Title\">" + std::string(text) + "</td></tr>";
}

}  // namespace

ReaderView readerViewOf(const PageParameters& parameters) {
    const std::string view = extractUrl(parameters.address, "view");
    for (const ViewName& v : kViews)
        if (v.name == view) return v.view;
    return ReaderView::None;
}

std::string_view viewName(ReaderView view) {
    for (const ViewName& v : kViews)
        if (v.view == view) return v.name;
    return {};
}

std::string viewTitle(ReaderView view) {
    for (const ViewName& v : kViews)
        if (v.view == view) return std::string(v.title);
    return {};
}

std::string viewAddress(ReaderView view) {
    return "?view=" + std::string(viewName(view));
}

std::string withoutViewActions(std::string_view address) {
    std::string out(address.substr(0, address.find('?')));
    for (std::size_t at = address.find('?'); at != std::string_view::npos;) {
        const std::size_t next = address.find('?', at + 1);
        const std::string_view part = address.substr(at, next - at);
        if (!part.starts_with("?remove=") && !part.starts_with("?clear=")) out += part;
        at = next;
    }
    return out;
}

ViewAction viewActionOf(const PageParameters& parameters) {
    ViewAction action;
    action.remove = readKeptPageName(extractUrl(parameters.address, "remove"));
    action.clear = extractUrl(parameters.address, "clear") == "1";
    return action;
}

bool isKeepableLastPage(std::string_view parameters) {
    if (parameters.empty()) return true;
    if (parameters.front() != '?' || parameters.find_first_of("\r\n") != std::string_view::npos ||
        parameters.size() > 2048)
        return false;
    const PageParameters p = readPageParameters(std::string(parameters));
    return hasWholeNumbers(p) && p.id != "-1";
}

std::optional<KeptPage> keptPageOf(const db::Database& db, const Schema& sc,
                                   const PageParameters& parameters) {
    if (readerViewOf(parameters) != ReaderView::None || parameters.alphabet == "1")
        return std::nullopt;
    std::int32_t id = 0;
    KeptPage page;
    db::Query q(db);
    if (parameters.showId != "0") {
        if (!text::tryToInt32(parameters.showId, id)) return std::nullopt;
        page.kind = KeptPage::Kind::Question;
        q.setSql("Select * from " + sc.questionsTable + " Where " + sc.questionIdCol + "=" +
                 std::to_string(id));
    } else {
        if (!text::tryToInt32(parameters.id, id) || id <= 0) return std::nullopt;
        page.kind = KeptPage::Kind::Subject;
        q.setSql("Select * from " + sc.subjectsTable + " Where " + sc.subjectIdCol + "=" +
                 std::to_string(id));
    }
    q.open();
    if (q.eof()) return std::nullopt;
    page.id = id;
    std::int32_t above = 0;
    if (page.kind == KeptPage::Kind::Question) {
        page.title = plainText(q.fieldAsText(sc.questionTitleCol));
        if (!text::tryToInt32(q.fieldAsText(sc.questionSubjectCol), above)) above = 0;
    } else {
        page.title = plainText(q.fieldAsText(sc.subjectTitleCol));
        if (!text::tryToInt32(q.fieldAsText(sc.subjectParentCol), above)) above = 0;
    }
    if (above > 0) page.path = subjectPathText(db, sc, above);
    return page;
}

std::string persianDigits(std::string_view text) {
    static constexpr std::array<std::string_view, 10> kDigits{"۰", "۱", "۲", "۳", "۴",
                                                              "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out += kDigits[static_cast<std::size_t>(c - '0')];
        } else {
            out += c;
        }
    }
    return out;
}

std::string dayLabel(std::int64_t time, std::int64_t now) {
    static constexpr std::array<std::string_view, 12> kMonths{
        "فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
        "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
    const CivilDay day = localDay(time);
    if (sameDay(day, localDay(now))) return "امروز";
    if (sameDay(day, localDay(now - 86400))) return "دیروز";
    const CivilDay p = persianDate(day);
    return persianDigits(std::to_string(p.day)) + " " +
           std::string(kMonths[static_cast<std::size_t>(p.month - 1)]) + " " +
           persianDigits(std::to_string(p.year));
}

// A view is the frame of every page around a list of its own.
std::string ContentBuilder::createView(ReaderView view) {
    const ViewSources& v = *views_;
    std::string page;
    std::size_t count = 0;
    std::string rows;
    switch (view) {
        case ReaderView::Favourites:
            if (v.favourites) count = v.favourites->entries().size();
            appendKeptRows(rows, v.favourites, view);
            if (count == 0) rows += messageRow(kNoFavourites);
            break;
        case ReaderView::History:
            if (v.history) count = v.history->entries().size();
            if (!v.historyKept)
                rows += messageRow(
                    "تاریخچه نگه داشته نمی‌شود (تنظیمات).");
            if (count > 0) {
                rows += "<tr><td></td><td colspan=\"2\" class=\"Title\"><a href=\"" +
                        state_.indexPath + viewAddress(ReaderView::History) +
                        "?clear=1\">پاک کردن تاریخچه</a></td></tr>";
            } else if (v.historyKept) {
                rows += messageRow("تاریخچه خالی است.");
            }
            appendKeptRows(rows, v.history, view);
            break;
        case ReaderView::Shortcuts:
            for (const CommandText& c : readerCommands()) {
                if (c.keys.empty()) continue;
                ++count;
                rows +=
                    "<tr><td class=\"Title\" nowrap dir=\"ltr\" "
                    "style=\"text-align:left;padding-left:12px\"><kbd>" +
                    escapeHtml(c.keys) + "</kbd></td><td colspan=\"2\" class=\"Title\">" +
                    std::string(c.name) + "</td></tr>";
            }
            break;
        case ReaderView::None:
            break;
    }
    fill_.recordCount = static_cast<std::int32_t>(count);
    fill_.currentPage = 1;
    fill_.pageCount = 1;
    appendFrameStart(page, countHeader(viewTitle(view), count));
    page += rows;
    appendFrameEnd(page);
    return page;
}

// Each entry links to its page as the collection has it now, under its subject path; one the
// collection has lost says so, under what it was, and can be removed.
void ContentBuilder::appendKeptRows(std::string& page, const KeptPages* list, ReaderView view) {
    if (!list) return;
    const Schema& sc = schema_;
    std::string day;
    std::int32_t k = 0;
    for (const KeptPage& entry : list->entries()) {
        if (view == ReaderView::History) {
            std::string label = dayLabel(entry.time, views_->now);
            if (label != day) {
                day = label;
                page +=
                    "<tr><td colspan=\"3\" class=\"h4\" style=\"color:maroon;padding-top:8px\">" +
                    escapeHtml(label) + "</td></tr>";
            }
        }
        const bool question = entry.kind == KeptPage::Kind::Question;
        db::Query q(db_);
        q.setSql("Select * from " + (question ? sc.questionsTable : sc.subjectsTable) + " Where " +
                 (question ? sc.questionIdCol : sc.subjectIdCol) + "=" + std::to_string(entry.id));
        q.open();
        const bool there = !q.eof();
        std::string title = entry.title;
        std::string path = entry.path;
        std::string link;
        if (there) {
            title = plainText(q.fieldAsText(question ? sc.questionTitleCol : sc.subjectTitleCol));
            if (question) {
                const std::string subject = q.fieldAsText(sc.questionSubjectCol);
                std::int32_t subjectId = 0;
                path = text::tryToInt32(subject, subjectId) ? subjectPathText(db_, sc, subjectId)
                                                            : std::string();
                link = state_.indexPath + "?id=" + subject + "?showId=" + std::to_string(entry.id);
            } else {
                std::int32_t parent = 0;
                path = text::tryToInt32(q.fieldAsText(sc.subjectParentCol), parent) && parent > 0
                           ? subjectPathText(db_, sc, parent)
                           : std::string();
                link = state_.indexPath + "?id=" + std::to_string(entry.id);
            }
        }
        ++k;
        page +=
            "<tr><td align=\"center\" valign=\"top\" class=\"Title\" nowrap "
            "style=\"text-align:center;font-family:tahoma;font-size:12px;font-weight:normal\">";
        page += persianDigits(std::to_string(k)) + " - ";
        page += "</td><td colspan=\"2\" class=\"Title\" width=\"100%\">";
        if (there) {
            page += "<a href=\"" + escapeHtml(link) + "\">" + escapeHtml(title) + "</a>";
        } else {
            page += "<span class=\"zarvel-gone\">" + escapeHtml(title) +
                    "</span> <font "
                    "class=\"h4\" style=\"color:maroon\">(" +
                    std::string(kNotThere) + ")</font>";
        }
        if (!path.empty())
            page += " <font class=\"h4\" style=\"color:gray\">[" + escapeHtml(path) + "]</font>";
        if (view == ReaderView::Favourites || !there) {
            page += " <a class=\"zarvel-remove\" href=\"" + state_.indexPath + viewAddress(view) +
                    "?remove=" + keptPageName(entry.kind, entry.id) + "\">برداشتن</a>";
        }
        page += "</td></tr>";
    }
}

}  // namespace zarvel::content
