#include "app/db/access_row_count.h"

#include <memory>

#include <mdbtools.h>

#include "app/core/failure.h"

namespace zarvel::db {

std::optional<std::uint64_t> accessRowCount(const std::filesystem::path& access,
                                            const std::string& table) {
    const auto closeFile = [](MdbHandle* mdb) { mdb_close(mdb); };
    std::unique_ptr<MdbHandle, decltype(closeFile)> mdb(mdb_open(access.c_str(), MDB_NOFLAGS),
                                                        closeFile);
    if (!mdb || mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr) {
        throw Failure("The file " + access.string() +
                      " is not an Access database (.mdb or .accdb) that can be read");
    }
    const auto freeTable = [](MdbTableDef* t) { mdb_free_tabledef(t); };
    std::unique_ptr<MdbTableDef, decltype(freeTable)> def(
        mdb_read_table_by_name(mdb.get(), const_cast<char*>(table.c_str()), MDB_TABLE), freeTable);
    if (!def) return std::nullopt;
    return def->num_rows;
}

}  // namespace zarvel::db
