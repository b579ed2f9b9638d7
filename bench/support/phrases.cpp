#include "bench/support/phrases.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::bench {

namespace fs = std::filesystem;

namespace {

// Ten words of the question in the middle of the collection.
std::string sentenceOf(sqlite3* db, const Schema& s) {
    const std::string q = db::quotedName(s.questionsTable);
    db::Statement stmt =
        db::prepare(db, "SELECT " + db::quotedName(s.questionTextCol) + " FROM " + q +
                            " WHERE rowid >= (SELECT (min(rowid) + max(rowid)) / 2 FROM " + q +
                            ") ORDER BY rowid LIMIT 1");
    db::check(sqlite3_step(stmt.get()), db, "Cannot read a question");
    std::istringstream words{std::string(db::columnText(stmt.get(), 0))};
    std::string sentence;
    std::string word;
    for (int n = 0; n < 10; ++n) {
        if (!(words >> word)) throw std::runtime_error("The middle question has under ten words");
        sentence += (n == 0 ? "" : " ") + word;
    }
    return sentence;
}

}  // namespace

Scope chooseScope(const fs::path& database, const Schema& s) {
    db::SqliteHandle db = db::openSqlite(database.string(), SQLITE_OPEN_READONLY);
    const std::string subjects = db::quotedName(s.subjectsTable);
    const std::string id = db::quotedName(s.subjectIdCol);
    const std::string parent = db::quotedName(s.subjectParentCol);
    const std::string questions = db::quotedName(s.questionsTable);
    // Each top-level subject with the subjects below it, and their questions.
    db::Statement stmt = db::prepare(
        db.get(), "WITH RECURSIVE tree(top, id) AS (SELECT " + id + ", " + id + " FROM " +
                      subjects + " WHERE " + parent + " = 0 UNION SELECT tree.top, s." + id +
                      " FROM " + subjects + " s JOIN tree ON s." + parent +
                      " = tree.id), counts AS (SELECT top, group_concat(tree.id, ', ') AS ids, "
                      "sum((SELECT count(*) FROM " +
                      questions + " WHERE " + db::quotedName(s.questionSubjectCol) +
                      " = tree.id)) AS n FROM tree GROUP BY top) SELECT top, ids, s." +
                      db::quotedName(s.subjectTitleCol) + ", n FROM counts JOIN " + subjects +
                      " s ON s." + id + " = top ORDER BY top");
    Scope best;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const long n = sqlite3_column_int64(stmt.get(), 3);
        if (best.id != -1 && std::labs(n - 3000) >= std::labs(best.questions - 3000)) continue;
        best.id = sqlite3_column_int(stmt.get(), 0);
        best.ids = std::string(db::columnText(stmt.get(), 1));
        best.title = std::string(db::columnText(stmt.get(), 2));
        best.questions = n;
    }
    db::check(rc, db.get(), "Cannot read the subject tree");
    if (best.id == -1) throw std::runtime_error("No top-level subject in " + database.string());
    return best;
}

std::vector<PhraseKind> phraseKinds(const fs::path& database, const Schema& schema) {
    db::SqliteHandle db = db::openSqlite(database.string(), SQLITE_OPEN_READONLY);
    // In about half the questions of the generated text.
    const std::string common = "کتابخانه";
    // The names of the lines that were there first stay as they were.
    return {
        {"search_3plus", "search_noindex", "common word", common, false, false, 0.5, true},
        // A name of the Arabic list at the end of a title or question.
        {"search_rare", "search_noindex_rare", "rare word", "مصطفی؟"},
        {"search_none", "search_noindex_none", "no result", "زرافه"},
        {"search_2char", "search_noindex_2char", "2 letters", "آب"},
        // From inside one word of the lists.
        {"search_inside", "search_noindex_inside", "4 letters inside words", "انشگ"},
        {"search_words", "search_noindex_words", "two words", "در " + common},
        {"search_sentence", "search_noindex_sentence", "10-word sentence",
         sentenceOf(db.get(), schema)},
        {"search_exact", "search_noindex_exact", "exact word", common, true},
        {"search_link", "search_noindex_link", "link phrase",
         "qa-archive.example/persian/squestions/index.php"},
        {"search_scoped", "search_noindex_scoped", "within a subject", common, false, true, 0.5,
         true},
    };
}

std::string longPhrase(const fs::path& database, const Schema& s, std::size_t characters) {
    db::SqliteHandle db = db::openSqlite(database.string(), SQLITE_OPEN_READONLY);
    const std::string q = db::quotedName(s.questionsTable);
    db::Statement stmt =
        db::prepare(db.get(), "SELECT " + db::quotedName(s.questionAnswerCol) + " FROM " + q +
                                  " WHERE rowid >= (SELECT (min(rowid) + max(rowid)) / 2 FROM " +
                                  q + ") ORDER BY rowid");
    std::string phrase;
    int rc = SQLITE_OK;
    while (text::characterCount(phrase) < characters &&
           (rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        phrase += db::columnText(stmt.get(), 0);
        phrase += ' ';
    }
    if (rc != SQLITE_ROW && rc != SQLITE_OK) db::check(rc, db.get(), "Cannot read the answers");
    if (text::characterCount(phrase) < characters)
        throw std::runtime_error("The answers are too short for a long phrase");
    return std::string(text::leftCharacters(phrase, characters));
}

std::vector<std::string> searchArguments(const std::string& cli, const fs::path& data,
                                         const PhraseKind& kind, const Scope& scope) {
    std::vector<std::string> argv = {cli,           "render",   "--data",
                                     data.string(), "--search", kind.phrase};
    if (kind.exact) argv.push_back("--exact");
    if (kind.scoped) {
        argv.push_back("--scope");
        argv.push_back(std::to_string(scope.id));
    }
    return argv;
}

std::string peerText(const PhraseKind& kind) {
    if (!kind.exact) return kind.phrase;
    std::string text = " ";
    text += text::trim(kind.phrase);
    text += ' ';
    return text;
}

}  // namespace zarvel::bench
