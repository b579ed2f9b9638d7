#include "app/db/search_index/search_index_file.h"

#include <map>
#include <string>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/db/build_lock.h"
#include "app/db/cache_file.h"
#include "app/db/cache_key.h"
#include "app/db/damage_report.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

CacheKey keyOf(const fs::path& database, const SearchColumns& columns) {
    CacheKey key = sourceKey(database, "database");
    key["format"] = std::to_string(kIndexFormatVersion);
    // Committed rows may wait in the write-ahead log, which the file's own stamp misses.
    key["wal"] = fileStamp(database.string() + "-wal");
    key["names"] = namesOf(columns);
    return key;
}

// The layout stored in a current file.
SearchIndexLayout readLayout(sqlite3* db) {
    SearchIndexLayout layout;
    Statement parts = prepare(
        db, "SELECT part, fts, remainder FROM " + std::string(kPartsTable) + " ORDER BY part");
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(parts.get())) == SQLITE_ROW) {
        layout.parts.push_back({std::string(columnText(parts.get(), 1)),
                                sqlite3_column_int64(parts.get(), 0),
                                sqlite3_column_int(parts.get(), 2) != 0});
    }
    check(rc, db, "Cannot read the search index's parts");
    Statement odd = prepare(db, "SELECT EXISTS (SELECT 1 FROM " + std::string(kOddRowsTable) + ")");
    check(sqlite3_step(odd.get()), db, "Cannot read the search index");
    layout.oddRows = sqlite3_column_int(odd.get(), 0) != 0;
    return layout;
}

}  // namespace

PartSubjects readPartSubjects(sqlite3* db, const SearchIndexLayout& layout) {
    std::map<std::int64_t, std::size_t> byNumber;
    for (std::size_t p = 0; p < layout.parts.size(); ++p) byNumber[layout.parts[p].number] = p;
    PartSubjects subjects(layout.parts.size());
    Statement rows = prepare(db, "SELECT subject, part FROM " + std::string(kSearchSchema) + "." +
                                     std::string(kPartSubjectsTable) + " ORDER BY subject");
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const auto part = byNumber.find(sqlite3_column_int64(rows.get(), 1));
        if (part == byNumber.end())
            throw DamagedDatabase("the parts of the search index do not hang together");
        subjects[part->second].push_back(sqlite3_column_int64(rows.get(), 0));
    }
    check(rc, db, "Cannot read the search index's parts");
    return subjects;
}

SearchIndexFile::SearchIndexFile(const fs::path& database, const fs::path& cacheFolder,
                                 SearchColumns columns, bool cacheCopy)
    : columns_(std::move(columns)), cacheCopy_(cacheCopy) {
    std::error_code ec;
    database_ = fs::canonical(database, ec);
    if (ec) database_ = fs::absolute(database);
    file_ = cacheFolder / "search" /
            (hashName(database_.string() + "\n" + namesOf(columns_)) + ".sqlite");
}

std::optional<SearchIndexLayout> SearchIndexFile::current() const {
    std::error_code ec;
    if (!fs::is_regular_file(file_, ec)) return std::nullopt;
    try {
        if (!madeWithPageChecks(file_)) return std::nullopt;
        const CacheKey key = keyOf(database_, columns_);
        SqliteHandle db = openCacheFile(file_, SQLITE_OPEN_NOMUTEX);
        if (!storedKeyIs(db.get(), kIndexKeyTable, key)) return std::nullopt;
        SearchIndexLayout layout = readLayout(db.get());
        layout.columns = columns_;
        return layout;
    } catch (const SqliteFailure& e) {
        // What a file made by this reader, renamed into place only once complete, fails to
        // give is damage: the file goes, and is built again.
        if (isAboutContents(e)) dropDamagedIndex(file_, e.what());
        return std::nullopt;
    } catch (const Failure&) {
        return std::nullopt;  // the database's own stamp cannot be read: built again
    }
}

bool SearchIndexFile::build(const IndexProgress& progress, const std::atomic<bool>* cancel,
                            std::size_t threads, std::size_t wordListBytes) const {
    if (current()) return false;
    makePrivateFolder(file_.parent_path());
    const BuildLock lock(file_, "search index", cancel);
    // Another process may have built it meanwhile.
    if (current()) return false;
    const fs::path building = startBuild(file_, "search index");
    const CacheKey key = keyOf(database_, columns_);
    try {
        buildIndexFile(database_, cacheCopy_, columns_, building, key, progress, cancel, threads,
                       wordListBytes);
        finishBuild(building, file_, "search index");
    } catch (...) {
        std::error_code ec;
        fs::remove(building, ec);
        throw;
    }
    return true;
}

}  // namespace zarvel::db
