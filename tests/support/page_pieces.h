/*
 * Builds the expected HTML of a content page as plain strings. frameOpen takes one of the headers
 * and leaves a cell open for the rows, grids or strips, and frameClose ends the page; the
 * functions only join text and keep no state. Spaces, tabs, attribute order and the spelling of
 * the Persian words are part of the result, so a tidied literal describes a different page.
 * Titles, phrases and answers go in as given, without escaping.
 */
#pragma once

#include <string>

// The pieces of a content page, laid down as the page format gives them, so that the tests can
// say what a page must be for a collection they know.
namespace zarvel::testing::pieces {

// Only the opening tag: each use appends the text and the closing font tag.
inline const std::string kMaroon = "<font class=\"h4\" style=\"color:maroon\">";

// The second parameter follows another question mark and not an ampersand: n = 3 gives
// ?id=3?alphabet=1.
inline std::string alphabetCell(const std::string& dataDir, const std::string& indexPath, int n,
                                const std::string& letter) {
    return "\t      <td align=\"center\" width=\"22px\" height=\"20px\" class=\"h4\" "
           "style=\"background-repeat:no-repeat\" background=\"" +
           dataDir + "images/abcd.jpg\"><a class=\"abcd\" href=\"" + indexPath +
           "?id=" + std::to_string(n) + "?alphabet=1\">" + letter + "</a></td>";
}

// A letter's position is its number less one, so the order decides which link it gets. The final
// yeh is the Arabic form, while the kaf is the Persian one.
inline const char* const kLetters[32] = {"ا", "ب", "پ", "ت", "ث", "ج", "چ", "ح", "خ", "د", "ذ",
                                         "ر", "ز", "ژ", "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ",
                                         "ف", "ق", "ک", "گ", "ل", "م", "ن", "و", "ه", "ي"};

// Everything from the page's start to the opening of the row cell, around the header.
inline std::string frameOpen(const std::string& dataDir, const std::string& indexPath,
                             const std::string& header) {
    std::string s =
        "<table width=\"704px\" dir=\"rtl\" cellpadding=0 cellspacing=0 style=\"border:solid 0px "
        "silver\">"
        "<tr>"
        "\t<td colspan=\"3\">"
        "\t  <table align=\"right\" dir=\"rtl\" cellpadding=0 cellspacing=0 style=\"border:solid "
        "0px silver\">"
        "      <tr>";
    // Link numbers run from 1 and the array from 0: n = 1 is the first letter and n = 32 the last.
    for (int n = 1; n <= 32; ++n) s += alphabetCell(dataDir, indexPath, n, kLetters[n - 1]);
    s += "      </tr>"
         "\t  </table>"
         "  </td>"
         "</tr>"
         "<tr>"
         "\t<td colspan=\"3\">"
         "\t  <table align=\"right\" dir=\"rtl\" cellpadding=0 cellspacing=0 style=\"border:solid "
         "0px red\">"
         "      <tr>"
         "\t      <td align=\"right\"><img src=\"" +
         dataDir +
         "images/center-right.jpg\"></td>"
         "\t      <td align=\"right\" width=\"100%\" nowrap background=\"" +
         dataDir +
         "images/center-back.jpg\" style=\"backgrond-repeat:repeat-x;padding-right:5px;\">" +
         header +
         "</td>"
         "\t      <td align=\"left\"><img src=\"" +
         dataDir +
         "images/center-left.jpg\"></td>"
         "      </tr>"
         "\t  </table>"
         "  </td>"
         "</tr>"
         "<tr><td colspan=\"3\" width=\"100%\" height=\"100%\" style=\"border-right:solid 1px "
         "#449e45 ; border-left:solid 1px #449e45\">"
         "<table border=0><tr><td>";
    // The table, row and cell opened last are still open here; frameClose begins by closing them.
    return s;
}

// The first two literals close the inner table and the bordered cell that frameOpen left open; the
// footer pictures follow in a row of their own.
inline std::string frameClose(const std::string& dataDir) {
    return "</td></tr></table>"
           "</td></tr>"
           "<tr><td colspan=\"3\" valign=\"top\">"
           "<table cellpadding=\"0\" cellspacing=\"0\" dir=\"ltr\"><tr><td><img src=\"" +
           dataDir +
           "images/footer_left.jpg\"><td width=\"100%\" style=\"border-bottom:solid 1px "
           "#449e45\">&nbsp;</td></td><td><img src=\"" +
           dataDir +
           "images/footer_right.jpg\"></td></tr>"
           "</td></tr>"
           "</table><br><br>";
}

// The count stands first, then the current page and the number of pages: 45, 2, 3 shows the count
// 45 and page 2 of 3.
inline std::string latestHeader(int count, int page, int pages) {
    return "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
           "width=\"100%\" >  آخرين سوالات</td>    <td align=\"left\" nowrap> تعداد " +
           kMaroon + std::to_string(count) + "&nbsp;&nbsp;&nbsp;</font></td>" +
           "    <td align=\"left\" nowrap> صفحه " + kMaroon + std::to_string(page) + " از " +
           std::to_string(pages) + "</font></td>" + "  </tr>" + "</table>";
}

inline std::string letterHeader(const std::string& letter) {
    return "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
           "width=\"100%\"> حرف  " +
           kMaroon + letter + "</font></td>" + "  </tr>" + "</table>";
}

// phrase appears as it stands, so it must already be in the form in which the page shows it.
inline std::string searchHeader(const std::string& phrase, int count, int page, int pages) {
    std::string s =
        "<table height=\"100%\" dir=\"rtl\" class=\"h4\">  <tr>    <td align=\"right\" "
        "width=\"100%\" > جستجوي عبارت " +
        kMaroon + phrase + "</font></td>" + "    <td align=\"left\" nowrap> تعداد کل نتايج " +
        kMaroon + std::to_string(count) + "&nbsp;&nbsp;&nbsp;</font></td>";
    // Without results there is no page cell, and page and pages are ignored.
    if (count > 0) {
        s += "<td align=\"left\" nowrap> صفحه " + kMaroon + std::to_string(page) + " از " +
             std::to_string(pages) + "</font></td>";
    }
    return s + "</tr></table>";
}

inline std::string crumb(const std::string& indexPath, int id, const std::string& title) {
    return "<a class=\"abcd\" href=\"" + indexPath + "?id=" + std::to_string(id) + "\">" + title +
           "</a>";
}

inline std::string crumbSeparator(const std::string& dataDir) {
    return "&nbsp; <img src=\"" + dataDir + "images/sep.gif\"> ";
}

// trail is the whole inside of the cell: crumbs with crumbSeparator between them.
inline std::string trailTable(const std::string& trail) {
    return "<table height=\"100%\" dir=\"rtl\" class=\"h4\" border=\"0\">  <tr>    <td "
           "align=\"right\" width=\"100%\">" +
           trail + "</td></tr></table>";
}

// The link has no index path, so it resolves against the page it stands on. page comes as text and
// goes in as it is.
inline std::string backLink(const std::string& page) {
    return "<tr><td colspan=\"3\" align=\"left\" valign=\"top\" class=\"Title\" nowrap "
           "style=\"text-align:left;font-family:tahoma;font-size:12px;font-weight:normal\"><a "
           "href=\"?id=-1?page=" +
           page + "\">بازگشت به نتايج جستجو</a></td></tr>";
}

// Cells from gridCell go between the open and close pieces, with kGridRowBreak wherever a new row
// begins; the caller decides where that is.
inline const std::string kGridOpen =
    "<tr><td colspan=\"3\">"
    "  <table align=\"right\" dir=\"rtl\" cellpadding=5 cellspacing=5 style=\"border:solid 0px "
    "red\">"
    "    <tr>";
inline const std::string kGridClose = "    </tr>  </table></td></tr>";
inline const std::string kGridRowBreak = "</tr><tr>";

// The two counts are printed in brackets after the title: subject 17 of the sample, with 5 and 45,
// shows 5 branches and 45 questions.
inline std::string gridCell(const std::string& dataDir, const std::string& indexPath, int id,
                            const std::string& title, int subMenus, int questions) {
    return "<td align=\"right\" width=\"33%\"><img src=\"" + dataDir +
           "images/folder.gif\">&nbsp;&nbsp;<a class=\"subMenu\" href=\"" + indexPath +
           "?id=" + std::to_string(id) + "\">" + title +
           " <font class=\"h4\" style=\"color:gray\"> [" + std::to_string(subMenus) +
           " زيرشاخه و " + std::to_string(questions) + " سوال]</font></a></td>";
}

// number is the position shown in front, not the question's id. With subject 17, id 300 and suffix
// ?page=2 the link is ?id=17?showId=300?page=2.
inline std::string listRow(long long number, int subject, int id, const std::string& title,
                           const std::string& suffix = {}) {
    return "<tr><td  align=\"center\" valign=\"top\" class=\"Title\" nowrap "
           "style=\"text-align:center;font-family:tahoma;font-size:12px;font-weight:normal\">" +
           std::to_string(number) + " - " +
           "</td><td colspan=\"2\" class=\"Title\" width=\"100%\"><a href=\"?id=" +
           std::to_string(subject) + "?showId=" + std::to_string(id) + suffix + "\">" + title +
           "</a></td></tr>";
}

// The first cell is empty, so the title stands in the columns that listRow uses for its titles.
inline std::string titleRow(const std::string& title) {
    return "<tr><td  align=\"center\" valign=\"top\" nowrap ></td><td colspan=\"2\" "
           "style=\"text-align:right;font-family:tahoma;font-size:10px;font-weight:Bold;padding:5,"
           "5,10,5\" width=\"100%\">" +
           title + "</td></tr>";
}

inline std::string answerRow(const std::string& answer) {
    return "<tr><td colspan=\"3\" class=\"Answer\">" + answer + "</td></tr>";
}

inline const std::string kNoQuestionRow =
    "<tr><td align=\"center\" valign=\"top\" class=\"Title\" nowrap "
    "style=\"text-align:center\"></td><td colspan=\"2\" class=\"Title\">هيچ سوالي يافت "
    "نشد</td></tr>";

inline std::string stripLink(const std::string& indexPath, int id, int page,
                             const std::string& label) {
    return " <td><a href=\"" + indexPath + "?id=" + std::to_string(id) +
           "?page=" + std::to_string(page) + "\">" + label + "</a></td>";
}

// The page strip with the numbers first to last (none when first > last).
inline std::string strip(const std::string& indexPath, int id, int current, int pageCount,
                         int first, int last) {
    std::string s =
        "<table cellpadding=\"3\" cellspacing=\"3\" dir=\"rtl\" align=\"center\" border=\"0\" "
        "style=\"border:solid 0px blue\"><tr>";
    // On page 2 both links lead to page 1; on page 1 neither is there.
    if (current > 1) {
        s += stripLink(indexPath, id, 1, " صفحه اول ");
        s += stripLink(indexPath, id, current - 1, " صفحه قبل ");
    }
    // The current page keeps its link and only its label changes to bold red.
    for (int n = first; n <= last; ++n) {
        const std::string number = std::to_string(n);
        s += stripLink(
            indexPath, id, n,
            " " + (n == current ? "<b><font color=\"red\">" + number + "</font></b>" : number) +
                " ");
    }
    // For page 3 of 5 these lead to 4 and 5; on the last page both are left out.
    if (current < pageCount) {
        s += stripLink(indexPath, id, current + 1, " صفحه بعد ");
        s += stripLink(indexPath, id, pageCount, " صفحه آخر ");
    }
    return s + "</tr></table>";
}

inline const std::string kMarkOpen = "<font style=\"background-color:#cdfccf;color:red\">";
inline std::string mark(const std::string& s) {
    return kMarkOpen + s + "</font>";
}

}  // namespace zarvel::testing::pieces
