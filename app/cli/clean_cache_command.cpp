#include "app/cli/clean_cache_command.h"

#include <iostream>
#include <memory>
#include <vector>

#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/core/shared_files.h"
#include "app/db/cache_file.h"
#include "app/db/database.h"
#include "app/db/search_index/search_columns.h"
#include "app/db/search_index/search_index_file.h"
#include "app/db/snapshot_cache.h"
#include "app/db/unfinished_builds.h"

namespace zarvel::cli {

namespace {

namespace fs = std::filesystem;

// The folders of the cache that hold this program's files, each named after what it serves
// (16 hexadecimal digits, then "."). The start pages are left alone: a running reader shows them.
constexpr const char* kCacheFolders[] = {"snapshots", "search", "menus"};

bool isOurName(const std::string& name) {
    if (name.size() < 17 || name[16] != '.') return false;
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

struct Removal {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;

    // Removes `file` when it is a regular file (never what a link points to).
    void remove(const fs::path& file) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(file, ec))) return;
        const std::uintmax_t size = fs::file_size(file, ec);
        if (!fs::remove(file, ec) || ec)
            throw Failure("Cannot remove " + file.string() + ": " + ec.message());
        std::cout << "removed " << file.string() << " (" << sizeText(size) << ")\n";
        ++files;
        bytes += size;
    }
    // A SQLite file and what SQLite keeps beside it.
    void removeDatabase(const fs::path& file) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) remove(file.string() + suffix);
    }
};

// The files of unfinished builds in `folder`, of the cache file `finalName` alone when that
// is not empty: removed when their build is over, each build's lock held meanwhile.
void cleanUnfinished(const fs::path& folder, Removal& removal, const std::string& finalName = {}) {
    db::visitUnfinishedBuilds(
        folder, true,
        [&](const db::UnfinishedFile& f) {
            if (!isOurName(f.file.filename().string())) return;
            if (f.running) {
                std::cout << "left " << f.file.string() << " (a build is running)\n";
            } else {
                removal.remove(f.file);
            }
        },
        finalName);
}

void cleanAll(const fs::path& cache, Removal& removal) {
    for (const char* folder : kCacheFolders) {
        cleanUnfinished(cache / folder, removal);
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(cache / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!isOurName(name) || name.find(db::kBuildingMark) != std::string::npos) continue;
            files.push_back(it->path());
        }
        for (const fs::path& file : files) removal.remove(file);
    }
}

void cleanCollection(const fs::path& data, const fs::path& cache, Removal& removal) {
    const IniFile ini = IniFile::load(data / "settings.ini");
    const Schema schema = readSchema(ini);
    const int codePage = readReaderSettings(ini).jet3CodePage;
    checkSchemaNames(schema);
    const fs::path source = dataSourceOf(connectionString(schema, (data / "").string()));
    fs::path engineFile = source;
    std::error_code ec;
    if (isAccessFileName(source) && fs::exists(source, ec)) {
        engineFile =
            db::snapshotStatus(source, cache, db::optionsFor(schema, cache, {}).indexes, codePage)
                .file;
    }
    removal.remove(cachedMenuPageFile(data, cache));
    const fs::path index =
        db::SearchIndexFile(engineFile, cache, db::searchColumnsOf(schema)).file();
    cleanUnfinished(index.parent_path(), removal, index.filename().string());
    removal.removeDatabase(index);
    if (engineFile != source) {
        cleanUnfinished(engineFile.parent_path(), removal, engineFile.filename().string());
        removal.removeDatabase(engineFile);
    }
}

int cleanCache(const std::string& named) {
    const fs::path cache = userCacheFolder();
    Removal removal;
    if (named.empty()) {
        cleanAll(cache, removal);
    } else {
        cleanCollection(dataFolderOf(named), cache, removal);
    }
    if (removal.files == 0) {
        std::cout << "nothing to remove in " << cache.string() << "\n";
    } else {
        std::cout << "removed " << removal.files << (removal.files == 1 ? " file, " : " files, ")
                  << sizeText(removal.bytes) << "\n";
    }
    return 0;
}

}  // namespace

Command addCleanCacheCommand(CLI::App& program) {
    auto data = std::make_shared<std::string>();
    CLI::App* command = program.add_subcommand(
        "clean-cache",
        "remove this program's cache files (Access copies, search indexes, menu "
        "pages), or only those of --data's collection; say what was removed");
    command->add_option("--data", *data, "only the caches of this collection")
        ->type_name("DIR|FILE");
    return {command, "clean-cache [--data DIR|FILE]", [data] { return cleanCache(*data); }};
}

}  // namespace zarvel::cli
