#include "app/cli/info_command.h"

#include <iostream>
#include <memory>

#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/db/access_child.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/search_index/search_columns.h"
#include "app/db/search_index/search_index_file.h"
#include "app/db/snapshot_cache.h"
#include "app/db/unfinished_builds.h"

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

// The files that builds of these cache files left, or are writing now; nothing when none.
void showUnfinished(const std::vector<fs::path>& cacheFiles) {
    std::uintmax_t ended = 0;
    std::uintmax_t endedBytes = 0;
    std::uintmax_t running = 0;
    for (const fs::path& file : cacheFiles) {
        db::visitUnfinishedBuilds(
            file.parent_path(), false,
            [&](const db::UnfinishedFile& f) {
                std::error_code ec;
                const std::uintmax_t size = fs::file_size(f.file, ec);
                if (f.running) {
                    ++running;
                } else {
                    ++ended;
                    endedBytes += ec ? 0 : size;
                }
            },
            file.filename().string());
    }
    const auto files = [](std::uintmax_t n) {
        return std::to_string(n) + (n == 1 ? " file" : " files");
    };
    if (running > 0) line("being built", files(running));
    if (ended > 0) {
        line("left by builds that ended",
             files(ended) + ", " + sizeText(endedBytes) + " (clean-cache removes them)");
    }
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
    showUnfinished(access ? std::vector<fs::path>{engineFile, index.file()}
                          : std::vector<fs::path>{index.file()});

    const std::vector<std::string> tables = {schema.subjectsTable, schema.questionsTable};
    if (engineCurrent) {
        const std::unique_ptr<db::Database> db = db::Database::openSqliteFile(engineFile, options);
        for (const std::string& table : tables) {
            db::Query q(*db);
            q.setSql("Select count(*) as n from " + table);
            q.open();
            line(table, std::to_string(q.fieldAsInteger("n")) + " rows");
        }
        return 0;
    }
    const std::vector<std::optional<std::uint64_t>> rows =
        db::accessRowCountsInChild(source, tables);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (!rows[i]) {
            throw Failure("The Access database " + source.string() + " has no table " + tables[i]);
        }
        line(tables[i], std::to_string(*rows[i]) + " rows (as the Access file records them)");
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
