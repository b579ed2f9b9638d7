#include "app/core/schema.h"

#include <array>
#include <utility>

#include "app/core/failure.h"
#include "app/core/ini_file.h"

namespace zarvel {

namespace {

struct Setting {
    const char* section;
    const char* key;
    std::string Schema::*field;
};

constexpr std::array<Setting, 12> kSettings = {{
    {"Database_info", "db_name", &Schema::dbName},
    {"Database_info", "tbl_subjects", &Schema::subjectsTable},
    {"Database_info", "tbl_questions", &Schema::questionsTable},
    {"tbl_subjects", "id", &Schema::subjectIdCol},
    {"tbl_subjects", "parent_id", &Schema::subjectParentCol},
    {"tbl_subjects", "title", &Schema::subjectTitleCol},
    {"tbl_subjects", "priority", &Schema::subjectPriorityCol},
    {"tbl_questions", "id", &Schema::questionIdCol},
    {"tbl_questions", "subject_id", &Schema::questionSubjectCol},
    {"tbl_questions", "title", &Schema::questionTitleCol},
    {"tbl_questions", "question", &Schema::questionTextCol},
    {"tbl_questions", "answer", &Schema::questionAnswerCol},
}};

constexpr std::string_view kProvider = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr std::string_view kTail = ";Persist Security Info=False";

}  // namespace

Schema readSchema(const IniFile& settings) {
    Schema schema;
    for (const Setting& s : kSettings) schema.*s.field = settings.value(s.section, s.key);
    return schema;
}

bool isPlainIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

void checkSchemaNames(const Schema& schema) {
    for (const Setting& s : kSettings) {
        if (s.field == &Schema::dbName) continue;
        const std::string& name = schema.*s.field;
        if (!isPlainIdentifier(name)) {
            throw Failure(
                std::string("settings.ini: [") + s.section + "] " + s.key +
                    (name.empty() ? " is missing" : " = \"" + name + "\" is not a plain name") +
                    " (a table or column name of letters, digits and underscores)",
                Failure::Kind::Settings);
        }
    }
}

std::string connectionString(const Schema& schema, std::string_view dataFolder) {
    std::string s(kProvider);
    // An absolute name is taken as it stands; any other lies inside the data folder.
    if (schema.dbName.empty() || schema.dbName.front() != '/') s += dataFolder;
    s += schema.dbName;
    s += kTail;
    return s;
}

std::string dataSourceOf(std::string_view cs) {
    constexpr std::string_view key = "Data Source=";
    const std::size_t at = cs.find(key);
    if (at == std::string_view::npos) return {};
    std::string_view rest = cs.substr(at + key.size());
    if (rest.size() >= kTail.size() && rest.substr(rest.size() - kTail.size()) == kTail) {
        rest.remove_suffix(kTail.size());
    }
    return std::string(rest);
}

}  // namespace zarvel
