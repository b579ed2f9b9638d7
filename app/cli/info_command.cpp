#include "app/cli/info_command.h"

#include <iostream>
#include <memory>

#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/db/access_row_count.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/search_columns.h"
#include "app/db/search_index_file.h"
#include "app/db/snapshot_cache.h"

namespace zarvel::cli {

namespace {

namespace fs = std::filesystem;

void line(std::string_view name, const std::string& value) {
    std::cout << name << ": " << value << "\n";
}

// "PATH (SIZE, STATE)", or "PATH (missing)".
std::string cacheText(const fs::path& file, bool current) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return file.string() + " (missing)";
    return file.string() + " (" + sizeText(size) + ", " + (current ? "current" : "stale") + ")";
}

// Reads only: no snapshot or index is built, nothing is written.
int info(const std::string& named) {
    const fs::path data = dataFolderOf(named);
    const IniFile ini = IniFile::load(data / "settings.ini");
    const Schema schema = readSchema(ini);
    const int codePage = readReaderSettings(ini).jet3CodePage;
    checkSchemaNames(schema);
    const fs::path source = dataSourceOf(connectionString(schema, (data / "").string()));
    std::error_code ec;
    if (schema.dbName.empty() || !fs::is_regular_file(source, ec))
        throw Failure("The database file " + source.string() + " is missing");
    const fs::path cache = userCacheFolder();

    line("data folder", data.string());
    line("collection", source.string() + " (" + sizeText(fs::file_size(source)) + ")");
    db::Database::Options options = db::optionsFor(schema, cache, {});
    fs::path engineFile = source;
    bool engineCurrent = true;
    const bool access = isAccessFileName(source);
    options.cacheCopy = access;
    if (access) {
        const db::SnapshotStatus snapshot =
            db::snapshotStatus(source, cache, options.indexes, codePage);
        line("snapshot", cacheText(snapshot.file, snapshot.current));
        engineFile = snapshot.file;
        engineCurrent = snapshot.current;
    } else {
        line("snapshot", "none (the SQLite file is read as it is)");
    }
    const db::SearchIndexFile index(engineFile, cache, db::searchColumnsOf(schema), access);
    line("search index", cacheText(index.file(), engineCurrent && index.current().has_value()));

    std::unique_ptr<db::Database> db;
    if (engineCurrent) db = db::Database::openSqliteFile(engineFile, options);
    for (const std::string& table : {schema.subjectsTable, schema.questionsTable}) {
        if (db) {
            db::Query q(*db);
            q.setSql("Select count(*) as n from " + table);
            q.open();
            line(table, std::to_string(q.fieldAsInteger("n")) + " rows");
        } else if (const std::optional<std::uint64_t> rows = db::accessRowCount(source, table)) {
            line(table, std::to_string(*rows) + " rows (as the Access file records them)");
        } else {
            throw Failure("The Access database " + source.string() + " has no table " + table);
        }
    }
    return 0;
}

}  // namespace

Command addInfoCommand(CLI::App& program) {
    return addDataCommand(program, "info",
                          "show the collection's files and caches, whether each cache is "
                          "current, and the rows of its two tables; builds nothing",
                          info);
}

}  // namespace zarvel::cli
