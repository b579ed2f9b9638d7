#include "app/db/access_row_count.h"

#include "app/core/failure.h"
#include "app/db/libmdb.h"

namespace zarvel::db {

std::optional<std::uint64_t> accessRowCount(const std::filesystem::path& access,
                                            const std::string& table) {
    const AccessFile mdb(mdb_open(access.c_str(), MDB_NOFLAGS));
    if (!mdb || mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr) {
        throw Failure("The file " + access.string() +
                      " is not an Access database (.mdb or .accdb) that can be read");
    }
    const AccessTable def(
        mdb_read_table_by_name(mdb.get(), const_cast<char*>(table.c_str()), MDB_TABLE));
    if (!def) return std::nullopt;
    return def->num_rows;
}

}  // namespace zarvel::db
