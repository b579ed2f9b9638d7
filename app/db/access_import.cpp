#include "app/db/access_import.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/core/code_pages.h"
#include "app/core/failure.h"
#include "app/core/text_rules.h"
#include "app/db/access_file.h"
#include "app/db/access_table_copier.h"
#include "app/db/cache_file.h"
#include "app/db/damage_report.h"
#include "app/db/jet_text.h"
#include "app/db/libmdb.h"
#include "app/db/sqlite_handle.h"
#include "app/db/stdout_guard.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

struct CopiedTable {
    std::string name;
    std::vector<std::string> columns;
};

void createIndexes(sqlite3* db, const std::vector<CopiedTable>& tables,
                   const std::vector<IndexedColumn>& indexes) {
    std::vector<std::pair<std::string, std::string>> made;
    for (const IndexedColumn& wanted : indexes) {
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const CopiedTable& t) {
            return text::equalsIgnoringAsciiCase(t.name, wanted.table);
        });
        if (table == tables.end()) continue;
        const auto column = std::find_if(
            table->columns.begin(), table->columns.end(),
            [&](const std::string& c) { return text::equalsIgnoringAsciiCase(c, wanted.column); });
        if (column == table->columns.end()) continue;
        const bool already = std::any_of(made.begin(), made.end(), [&](const auto& m) {
            return m.first == table->name && m.second == *column;
        });
        if (already) continue;
        made.emplace_back(table->name, *column);
        // Access names hold no ".", so this name cannot clash with a table or another index.
        execute(db, "CREATE INDEX " + quotedName("index." + table->name + "." + *column) + " ON " +
                        quotedName(table->name) + " (" + quotedName(*column) + ")");
    }
}

}  // namespace

std::vector<TableCount> importAccessFile(const fs::path& access, const fs::path& target,
                                         const std::vector<IndexedColumn>& indexes,
                                         const ImportProgress& progress, int jet3CodePage) {
    const StdoutToStderr libraryNoise;
    AccessFile mdb = openAccessFile(access, jet3CodePage);
    // Jet 3 text is in a Windows code page: the one asked for, else the one the file's header
    // declares, else Windows-1256. Later versions keep Unicode.
    std::unique_ptr<Jet3Text> jet3;
    if (mdb->f->jet_version == MDB_VER_JET3) {
        jet3 = std::make_unique<Jet3Text>(zarvel::jet3CodePage(mdb->f->code_page, jet3CodePage));
    }
    const std::vector<MdbCatalogEntry*> entries = userTables(mdb.get());
    // The target is created here, and only here, so that an existing file is never overwritten.
    SqliteHandle db = createCacheFile(target, "snapshot");
    std::vector<TableCount> counts;
    try {
        setBuildPragmas(db.get(), 65536);
        execute(db.get(), "BEGIN");
        std::vector<CopiedTable> copied;
        for (MdbCatalogEntry* entry : entries) {
            AccessTable table(mdb_read_table(entry));
            if (!table || mdb_read_columns(table.get()) == nullptr) {
                throw Failure("Cannot read the table \"" + std::string(entry->object_name) +
                                  "\" of the Access database " + access.string() +
                                  ": its definition is unreadable; the file is damaged",
                              Failure::Kind::Damaged);
            }
            // Access keeps names unique whatever their case, as SQLite needs them.
            for (const CopiedTable& before : copied) {
                if (!text::equalsIgnoringAsciiCase(before.name, table->name)) continue;
                throw Failure("Cannot read the table \"" + std::string(table->name) +
                                  "\" of the Access database " + access.string() +
                                  ": its name is another table's too; the file is damaged",
                              Failure::Kind::Damaged);
            }
            TableCopier copier(mdb.get(), table.get(), db.get(), access, jet3.get());
            copier.createTable();
            const std::uint64_t rows = copier.copyRows(progress);
            counts.push_back({table->name, rows});
            copied.push_back({table->name, copier.columnNames()});
        }
        createIndexes(db.get(), copied, indexes);
        execute(db.get(), "COMMIT");
        closeOrThrow(std::move(db), "Cannot finish the snapshot " + target.string());
    } catch (const DamagedDatabase& e) {
        db.reset();
        std::error_code ec;
        fs::remove(target, ec);
        // What the copy read back of itself; else the Access file's own damage.
        if (std::optional<Failure> cache = copyDamagedWhileBuilt(target, access, e.what()))
            throw *cache;
        throw;
    } catch (...) {
        db.reset();
        std::error_code ec;
        fs::remove(target, ec);
        throw;
    }
    return counts;
}

}  // namespace zarvel::db
