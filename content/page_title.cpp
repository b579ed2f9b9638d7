#include "content/page_title.h"

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "content/alphabet.h"
#include "content/page_address.h"
#include "content/plain_text.h"

namespace zarvel::content {

namespace {

// The title column of the row whose id column holds this number; nothing when there is none.
std::string titleOf(const db::Database& db, const std::string& table, const std::string& idColumn,
                    const std::string& titleColumn, std::int32_t id) {
    db::Query q(db);
    q.setSql("Select * from " + table + " Where " + idColumn + "=" + std::to_string(id));
    q.open();
    return q.eof() ? std::string() : plainText(q.fieldAsText(titleColumn));
}

}  // namespace

std::string pageOfList(const FillState& s) {
    if (s.currentPage <= 1 || s.pageCount <= 1) return {};
    return "، صفحه " + std::to_string(s.currentPage) + " از " + std::to_string(s.pageCount);
}

std::string pageTitle(const db::Database& db, const Schema& sc, const FillState& filled,
                      const PageParameters& parameters, const std::string* searchPhrase) {
    const std::string& id = parameters.id;
    const std::string& showId = parameters.showId;
    std::int32_t number = 0;
    if (searchPhrase)
        return "جستجوي " + std::string(text::trim(*searchPhrase)) + pageOfList(filled);
    if (parameters.alphabet == "1" && id != "-1") {
        const std::string_view letter =
            text::tryToInt32(id, number) ? letterAt(number) : std::string_view{};
        return letter.empty() ? std::string() : "حرف " + std::string(letter);
    }
    if (showId != "0" && text::tryToInt32(showId, number))
        return titleOf(db, sc.questionsTable, sc.questionIdCol, sc.questionTitleCol, number);
    if (id != "0" && text::tryToInt32(id, number)) {
        const std::string subject =
            titleOf(db, sc.subjectsTable, sc.subjectIdCol, sc.subjectTitleCol, number);
        return subject.empty() ? subject : subject + pageOfList(filled);
    }
    return {};
}

}  // namespace zarvel::content
