/*
 * Builds the HTML that whole pages of the sample collection are expected to have, so that a test
 * can compare a page as one exact string. The fixture glues fragments from the pieces namespace
 * together and fills in titles and counts looked up by subject id. Folder and address parts are
 * read from the reader's live state at each call, which ties an expectation to the reader that
 * drew the page.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "tests/support/page_pieces.h"
#include "tests/support/sample_collection.h"

// The sample collection, and its pages as the page format says they must be.
namespace zarvel::content {

namespace pieces = testing::pieces;

// The 45 questions of subject 17 in stored order, and their titles.
inline const std::vector<int> kProgrammingIds = {
    1077, 1079, 1081, 1083, 1085, 1087, 1089, 1091, 1094, 1095, 1098, 1099, 1102, 1109, 1116,
    1123, 1124, 1126, 1128, 1135, 1142, 1149, 1156, 1157, 1158, 1160, 1167, 1174, 1181, 1183,
    1184, 1187, 1194, 1195, 1198, 1200, 1201, 1204, 1205, 1212, 1219, 1222, 1224, 1226, 1229};

inline std::string programmingTitle(int n) {
    static const char* const topics[] = {"متغیر", "تابع", "حلقه",  "کلاس",    "آرایه",
                                         "رشته",  "خطا",  "آزمون", "کتابخانه"};
    // The topics repeat every nine titles: n counts from 1, so 1 and 10 both take the first topic
    // and 9 takes the last. An n of 0 would give index -1.
    return "پرسش شماره " + std::to_string(n) + " درباره " + topics[(n - 1) % 9];
}

class SamplePages : public ::testing::Test {
protected:
    const ViewerState& s() { return sample_.state(); }

    std::string frame(const std::string& header, const std::string& body) {
        return pieces::frameOpen(s().dataDir, s().indexPath, header) + body +
               pieces::frameClose(s().dataDir);
    }
    std::string cell(int id) {
        const testing::SampleSubject& subject = testing::sampleSubject(id);
        return pieces::gridCell(s().dataDir, s().indexPath, id, subject.title, subject.subMenus,
                                subject.questions);
    }
    // The grid of these subjects, two to a row.
    std::string grid(const std::vector<int>& ids) {
        std::string g = pieces::kGridOpen;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The break goes in front of the third, fifth and later odd cells, so three ids get
            // one break, at i = 2. An empty list gives an opening and a closing with nothing
            // between, which search pages rely on.
            if (i >= 2 && i % 2 == 0) g += pieces::kGridRowBreak;
            g += cell(ids[i]);
        }
        return g + pieces::kGridClose;
    }
    std::string crumbs(const std::vector<int>& ids) {
        std::string t;
        for (const int id : ids) {
            if (!t.empty()) t += pieces::crumbSeparator(s().dataDir);
            t += pieces::crumb(s().indexPath, id, testing::sampleSubject(id).title);
        }
        return pieces::trailTable(t);
    }
    std::string programmingRows(int from, int to, const std::string& suffix = {},
                                bool marked = false) {
        std::string rows;
        for (int n = from; n <= to; ++n) {
            std::string title = programmingTitle(n);
            if (marked)
                title = pieces::mark("پرسش شماره") + title.substr(std::string("پرسش شماره").size());
            // Rows count from 1 and the list from 0: row 21 shows kProgrammingIds[20], which is
            // 1142. A range outside 1 to 45 would read past the list.
            rows += pieces::listRow(n, 17, kProgrammingIds[static_cast<std::size_t>(n - 1)], title,
                                    suffix);
        }
        return rows;
    }
    std::string strip(int id, int current, int pages, int first, int last) {
        return pieces::strip(s().indexPath, id, current, pages, first, last);
    }

    testing::SampleReader sample_;
};

}  // namespace zarvel::content
