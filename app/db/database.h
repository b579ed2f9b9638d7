#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "app/core/search_rule.h"
#include "app/db/access_import.h"
#include "app/db/collection_file.h"
#include "app/db/import_progress.h"
#include "app/db/jet_sql.h"
#include "app/db/search_index/search_columns.h"
#include "app/db/search_index/search_index_layout.h"
#include "app/db/sqlite_handle.h"

namespace zarvel {
struct Schema;
}

namespace zarvel::db {

class WordLists;

// The reader's connection to its collection, opened read-only for the whole run; every page
// query goes through it. (The search index's counter and its background build open connections
// of their own, to the index file and read-only to the database.) The data source that the
// connection string names decides the engine: an Access file (.mdb, .accdb) is read into a
// SQLite snapshot in the cache folder; a SQLite file (.sqlite, .db) is opened as it is.
class Database {
public:
    struct Options {
        std::filesystem::path cacheFolder;      // for Access snapshots
        std::vector<IndexedColumn> indexes;     // carried by Access snapshots
        std::vector<std::string> titleColumns;  // "order by" these sorts in Persian order
        ImportProgress progress;                // while a snapshot is built
        // The searched columns: the scan's results are then counted on several threads.
        std::optional<SearchColumns> searchColumns;
        int jet3CodePage = 0;  // of Jet 3 text; 0: the one the file declares
        std::chrono::milliseconds busyWait = kBusyWait;  // for a writer that holds a SQLite file
        // The file opened is the cache's copy of an Access file, read through its page checks
        // (set by open for an Access file; another connection to its copy sets it too).
        bool cacheCopy = false;
        // The rule of its searches (zarvel_contains, the counters, the word lists).
        text::SearchFolding folding = text::SearchFolding::Full;
    };

    static std::unique_ptr<Database> open(std::string_view connectionString,
                                          const Options& options);

    // A SQLite file, read-only, with nothing created beside it (see openEngineFile).
    static std::unique_ptr<Database> openSqliteFile(const std::filesystem::path& file,
                                                    const Options& options);

    sqlite3* handle() const { return db_.get(); }

    // The query in SQLite's dialect, as a statement that serves again for other values.
    ReusableSql reusableSql(std::string_view jetSql, RowOrder order = RowOrder::AsAsked) const;

    // A prepared statement of this text: one that a query gave back, or a new one. Preparing
    // costs more than running the short queries of a page, so the last few are kept.
    Statement statement(const std::string& sql) const;
    // Takes a statement back, reset and without its values, for the next query of its text.
    void giveBack(const std::string& sql, Statement stmt) const;

    // The SQLite file that answers the queries (the snapshot, for an Access file).
    const std::filesystem::path& engineFile() const { return file_; }

    // The file the settings name: the Access file, or the SQLite file itself.
    const std::filesystem::path& sourceFile() const { return source_; }

    // The rule its searches compare by.
    text::SearchFolding folding() const { return folding_; }

    // Whether the Access snapshot had to be built for this run.
    bool snapshotRebuilt() const { return rebuilt_; }
    // Whether the engine file is the cache's copy of an Access file.
    bool isCacheCopy() const { return cacheCopy_; }

    // Attaches a current search index, read-only, as the schema kSearchSchema; the search
    // queries use it from then on.
    void attachSearchIndex(const std::filesystem::path& file, SearchIndexLayout layout);
    // Detaches it again: the search queries scan from then on.
    void detachSearchIndex();

    // Whether zarvel_count_scan is registered (see match_counter.h).
    bool countsScanInParallel() const { return scanCounter_; }
    // The attached search index's file; empty while there is none.
    const std::filesystem::path& searchIndexFile() const { return searchIndexFile_; }

    // The attached search index, or null while there is none.
    const SearchIndexLayout* searchIndex() const { return searchIndex_ ? &*searchIndex_ : nullptr; }
    // The subjects of its parts, read from it when first asked for (a search within a subject).
    const PartSubjects& searchIndexSubjects() const;
    // Its word lists (see word_lists.h), or null while there is none.
    WordLists* wordLists() const { return wordLists_.get(); }

    // Frees what the connection keeps to go faster (cached pages, the last search's rows): for
    // one that rests, not while a query runs on it.
    void releaseMemory() const;

private:
    Database(SqliteHandle db, std::filesystem::path file, Dialect dialect);

    SqliteHandle db_;
    std::filesystem::path file_;
    std::filesystem::path source_;
    Dialect dialect_;
    bool rebuilt_ = false;
    bool cacheCopy_ = false;
    bool scanCounter_ = false;
    text::SearchFolding folding_ = text::SearchFolding::Full;
    std::optional<SearchIndexLayout> searchIndex_;
    mutable std::optional<PartSubjects> partSubjects_;
    std::filesystem::path searchIndexFile_;
    std::shared_ptr<WordLists> wordLists_;
    // Statements given back, the most recent last; finalized before the connection closes.
    mutable std::vector<std::pair<std::string, Statement>> spare_;
};

// The options the reader's queries need: indexes on the looked-up columns, title collation.
Database::Options optionsFor(const Schema& schema, std::filesystem::path cacheFolder,
                             ImportProgress progress);

}  // namespace zarvel::db
