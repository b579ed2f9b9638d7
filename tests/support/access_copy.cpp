/*
 * Turns database content into rows of optional text, so that an imported SQLite copy can be
 * compared with what mdb-export prints for the Access file. importCopy makes the copy, queryRows
 * reads it through SQL, and mdbExport runs the command line tool and parses its CSV into the same
 * Rows type. In both readers Null and empty text stay distinct.
 */
#include "tests/support/access_copy.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "app/db/sqlite_handle.h"

namespace zarvel::testing {

std::unique_ptr<ImportedCopy> importCopy(const std::filesystem::path& access,
                                         const std::vector<db::IndexedColumn>& indexes,
                                         int jet3CodePage) {
    auto result = std::make_unique<ImportedCopy>();
    result->file = result->folder.path() / "copy.sqlite";
    result->counts = db::importAccessFile(access, result->file, indexes, {}, jet3CodePage);
    return result;
}

Rows queryRows(sqlite3* db, const std::string& sql) {
    db::Statement stmt = db::prepare(db, sql);
    Rows rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        std::vector<Value> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
            // The text is asked for before its byte count, since this call may convert the value,
            // and the count must be that of the converted text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i));
            if (text == nullptr) {
                row.emplace_back(std::nullopt);
            } else {
                row.emplace_back(std::string(text, size_t(sqlite3_column_bytes(stmt.get(), i))));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Rows mdbExport(const std::filesystem::path& access, const std::string& table,
               const std::string& options, bool quiet) {
    const std::string command = "mdb-export " + (options.empty() ? "" : options + " ") + "'" +
                                access.string() + "' '" + table + "'" +
                                (quiet ? " 2>/dev/null" : "");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string csv;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) csv.append(buf, n);
    // A failing command fails the test, yet what it printed is still parsed and returned.
    EXPECT_EQ(::pclose(pipe), 0) << command;

    Rows rows;
    std::vector<Value> row;
    size_t i = 0;
    while (i < csv.size()) {
        std::string field;
        bool quotedField = false;
        if (csv[i] == '"') {
            quotedField = true;
            for (++i; i < csv.size(); ++i) {
                // A doubled quote inside quotes is one quote: "a""b" gives a"b. Commas and line
                // breaks in here belong to the field.
                if (csv[i] == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (csv[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += csv[i];
                }
            }
        } else {
            while (i < csv.size() && csv[i] != ',' && csv[i] != '\n') field += csv[i++];
        }
        row.emplace_back(quotedField || !field.empty() ? Value(field) : std::nullopt);
        if (i >= csv.size() || csv[i] == '\n') {
            rows.push_back(std::move(row));
            row.clear();
        }
        ++i;
    }
    if (!rows.empty()) rows.erase(rows.begin());  // the header
    return rows;
}

}  // namespace zarvel::testing
