#include "server/page_meta.h"

#include <algorithm>

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "content/alphabet.h"
#include "content/page_address.h"
#include "content/page_title.h"
#include "content/plain_text.h"
#include "server/web_query.h"

namespace zarvel::server {

namespace {

constexpr std::size_t kTitleLimit = 70;
constexpr std::size_t kDescriptionLimit = 160;
constexpr std::string_view kLatestAbout =
    "پرسش‌ها و پاسخ‌ها به ترتيب موضوع";

std::string titled(std::string_view what, std::string_view collection) {
    if (what.empty()) return std::string(collection);
    return content::shortened(what, kTitleLimit) + " - " + std::string(collection);
}

// The row of a table whose id column holds this number; nothing when there is none.
template <typename Read>
bool readRow(const db::Database& db, const std::string& table, const std::string& idColumn,
             std::int32_t id, Read read) {
    db::Query q(db);
    q.setSql("Select * from " + table + " Where " + idColumn + "=" + std::to_string(id));
    q.open();
    if (q.eof()) return false;
    read(q);
    return true;
}

PageMeta subjectMeta(const db::Database& db, const Schema& sc, const FillState& s, std::int32_t id,
                     std::string_view collection) {
    PageMeta m;
    const bool found = readRow(db, sc.subjectsTable, sc.subjectIdCol, id, [&](db::Query& q) {
        const std::string title = content::plainText(q.fieldAsText(sc.subjectTitleCol));
        m.description = title + ": " + std::to_string(q.fieldAsInteger("totalQuestions")) +
                        " سوال و " + std::to_string(q.fieldAsInteger("totalSubMenus")) +
                        " زيرشاخه در " + std::string(collection) + content::pageOfList(s);
    });
    if (!found) m = {{}, std::string(collection), false};
    return m;
}

PageMeta questionMeta(const db::Database& db, const Schema& sc, std::int32_t id,
                      std::string_view collection) {
    PageMeta m{{}, std::string(collection), false};
    m.exists = readRow(db, sc.questionsTable, sc.questionIdCol, id, [&](db::Query& q) {
        std::string about = content::plainText(q.fieldAsText(sc.questionTextCol));
        if (about.empty()) about = content::plainText(q.fieldAsText(sc.questionAnswerCol));
        if (!about.empty()) m.description = about;
    });
    return m;
}

}  // namespace

PageMeta pageMeta(const db::Database& db, const Schema& schema, const FillState& filled,
                  const content::PageParameters& parameters, const WebQuery& query,
                  std::string_view collection) {
    const std::string& id = parameters.id;
    const std::string& showId = parameters.showId;
    std::int32_t number = 0;
    PageMeta m;
    // A list's pages run from 1 to the last (one, when it is empty).
    const bool pageInRange = filled.currentPage <= std::max(filled.pageCount, 1);
    const bool results = query.phrase && (!query.hasId || id == "-1");
    const std::string phrase = results ? std::string(text::trim(*query.phrase)) : std::string();
    if (results) {
        m.description = "نتايج جستجوي «" + phrase + "» در " + std::string(collection) + ": " +
                        std::to_string(filled.recordCount) + " سوال" + content::pageOfList(filled);
        m.exists = pageInRange;
    } else if (parameters.alphabet == "1" && id != "-1") {
        const std::string_view letter =
            text::tryToInt32(id, number) ? content::letterAt(number) : std::string_view{};
        m.description = "موضوعات " + std::string(collection) + " که با حرف " + std::string(letter) +
                        " آغاز مي‌شوند";
        m.exists = !letter.empty();
    } else if (showId != "0" && text::tryToInt32(showId, number)) {
        m = questionMeta(db, schema, number, collection);
    } else if (id != "0" && text::tryToInt32(id, number)) {
        m = subjectMeta(db, schema, filled, number, collection);
        m.exists = m.exists && pageInRange;
    } else {
        m.description =
            "آخرين سوالات " + std::string(collection) + "، " + std::string(kLatestAbout);
        m.exists = pageInRange;
    }
    const std::string what =
        content::pageTitle(db, schema, filled, parameters, results ? &phrase : nullptr);
    // The latest questions are the collection's own page.
    m.title = what.empty() ? std::string(collection) + content::pageOfList(filled)
                           : titled(what, collection);
    m.description = content::shortened(m.description, kDescriptionLimit);
    return m;
}

PageMeta messageMeta(std::string_view message, std::string_view collection) {
    return {titled(message, collection), std::string(message)};
}

}  // namespace zarvel::server
