#include "app/db/access_row_count.h"

#include "app/db/access_file.h"
#include "app/db/libmdb.h"

namespace zarvel::db {

std::optional<std::uint64_t> accessRowCount(const std::filesystem::path& access,
                                            const std::string& table) {
    // The names the settings give are plain ASCII, the same in every code page.
    const AccessFile mdb = openAccessFile(access, 0);
    const AccessTable def(
        mdb_read_table_by_name(mdb.get(), const_cast<char*>(table.c_str()), MDB_TABLE));
    if (!def) return std::nullopt;
    return def->num_rows;
}

}  // namespace zarvel::db
