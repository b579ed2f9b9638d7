#include "app/db/schema_check.h"

#include <string>
#include <vector>

#include "app/core/failure.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/db/database.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

std::vector<std::string> namesOf(sqlite3* db, const std::string& sql, const std::string& bound) {
    Statement stmt = prepare(db, sql);
    if (!bound.empty()) {
        sqlite3_bind_text(stmt.get(), 1, bound.data(), static_cast<int>(bound.size()),
                          SQLITE_TRANSIENT);
    }
    std::vector<std::string> names;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        names.emplace_back(columnText(stmt.get(), 0));
    }
    check(rc, db, "Cannot read the tables of the database");
    return names;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names) {
        if (text::equalsIgnoringAsciiCase(n, name)) return true;
    }
    return false;
}

std::string listOf(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

struct Named {
    const char* section;
    const char* key;
    const std::string& name;
};

void checkTable(sqlite3* db, const std::string& file, const std::vector<std::string>& tables,
                const Named& table, const std::vector<Named>& columns) {
    if (!holds(tables, table.name)) {
        throw Failure(std::string("settings.ini: [") + table.section + "] " + table.key + " = " +
                          table.name + ", but the database " + file +
                          " has no such table (its tables: " + listOf(tables) + ")",
                      Failure::Kind::Settings);
    }
    const std::vector<std::string> has =
        namesOf(db, "SELECT name FROM pragma_table_info(?)", table.name);
    for (const Named& c : columns) {
        if (holds(has, c.name)) continue;
        throw Failure(std::string("settings.ini: [") + c.section + "] " + c.key + " = " + c.name +
                          ", but the table " + table.name + " of the database " + file +
                          " has no such column (its columns: " + listOf(has) + ")",
                      Failure::Kind::Settings);
    }
}

}  // namespace

void checkSchemaAgainstDatabase(const Database& database, const Schema& s) {
    sqlite3* db = database.handle();
    const std::string file = database.sourceFile().string();
    // A copy's own key table (its name holds a ".", which no Access name can) is not the user's.
    const std::vector<std::string> tables =
        namesOf(db,
                std::string("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view')") +
                    (database.isCacheCopy() ? " AND instr(name, '.') = 0" : "") + " ORDER BY name",
                {});
    checkTable(db, file, tables, {"Database_info", "tbl_subjects", s.subjectsTable},
               {{"tbl_subjects", "id", s.subjectIdCol},
                {"tbl_subjects", "parent_id", s.subjectParentCol},
                {"tbl_subjects", "title", s.subjectTitleCol},
                {"tbl_subjects", "priority", s.subjectPriorityCol}});
    checkTable(db, file, tables, {"Database_info", "tbl_questions", s.questionsTable},
               {{"tbl_questions", "id", s.questionIdCol},
                {"tbl_questions", "subject_id", s.questionSubjectCol},
                {"tbl_questions", "title", s.questionTitleCol},
                {"tbl_questions", "question", s.questionTextCol},
                {"tbl_questions", "answer", s.questionAnswerCol}});
}

}  // namespace zarvel::db
