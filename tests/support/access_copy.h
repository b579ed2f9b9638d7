#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/db/access_import.h"
#include "tests/support/test_support.h"

// An Access file's SQLite copy in a test, and what to compare it with.
namespace zarvel::testing {

using Value = std::optional<std::string>;  // nullopt is Null
using Rows = std::vector<std::vector<Value>>;

// The copy, in a folder of its own that goes with it.
struct ImportedCopy {
    TempFolder folder;
    std::filesystem::path file;
    std::vector<db::TableCount> counts;
};

std::unique_ptr<ImportedCopy> importCopy(const std::filesystem::path& access,
                                         const std::vector<db::IndexedColumn>& indexes,
                                         int jet3CodePage = 0);

// The rows that `sql` gives, each value as its text.
Rows queryRows(sqlite3* db, const std::string& sql);

// What mdb-export prints for `table`, without the header: a quoted field is text, an empty
// unquoted one is Null. `options` go before the file's name; `quiet` drops what it says on
// standard error.
Rows mdbExport(const std::filesystem::path& access, const std::string& table,
               const std::string& options = "", bool quiet = false);

}  // namespace zarvel::testing
