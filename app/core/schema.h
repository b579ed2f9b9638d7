#pragma once

#include <string>
#include <string_view>

namespace zarvel {

class IniFile;

// The database that the reader shows, as settings.ini names it; every query is built from it.
struct Schema {
    std::string dbName;
    std::string subjectsTable;
    std::string questionsTable;

    std::string subjectIdCol;
    std::string subjectParentCol;
    std::string subjectTitleCol;
    std::string subjectPriorityCol;

    std::string questionIdCol;
    std::string questionSubjectCol;
    std::string questionTitleCol;
    std::string questionTextCol;
    std::string questionAnswerCol;
};

Schema readSchema(const IniFile& settings);

// Table and column names go into SQL text bare, so each must be a plain identifier: letters,
// digits and underscores. Fails with a message that names the offending setting.
void checkSchemaNames(const Schema& schema);

bool isPlainIdentifier(std::string_view name);

// "Provider=...;Data Source=<data folder><db_name>;Persist Security Info=False"; a db_name
// that is an absolute path stands alone.
std::string connectionString(const Schema& schema, std::string_view dataFolder);

// The file that a connection string names.
std::string dataSourceOf(std::string_view connectionString);

}  // namespace zarvel
