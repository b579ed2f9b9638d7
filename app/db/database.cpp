#include "app/db/database.h"

#include <fstream>
#include <utility>

#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/core/schema.h"
#include "app/db/cache_file.h"
#include "app/db/collection_file.h"
#include "app/db/jet_sql.h"
#include "app/db/search_index/found_rows.h"
#include "app/db/search_index/match_counter.h"
#include "app/db/search_index/search_index_file.h"
#include "app/db/search_index/word_lists.h"
#include "app/db/snapshot_cache.h"
#include "app/db/sql_functions.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// Enough for the statements of one page and for the menu's two kinds of child list.
constexpr std::size_t kSpareStatements = 32;

enum class SourceKind { Access, Sqlite, Unknown };

// By name first; a file with another name is recognised by its first bytes.
SourceKind kindOf(const fs::path& file) {
    if (isAccessFileName(file)) return SourceKind::Access;
    if (isSqliteFileName(file)) return SourceKind::Sqlite;
    std::ifstream in(file, std::ios::binary);
    char head[32] = {};
    in.read(head, sizeof head);
    const std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
    if (bytes.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) return SourceKind::Sqlite;
    if (bytes.size() >= 19 &&
        (bytes.substr(4, 15) == "Standard Jet DB" || bytes.substr(4, 15) == "Standard ACE DB")) {
        return SourceKind::Access;
    }
    return SourceKind::Unknown;
}

}  // namespace

Database::Database(SqliteHandle db, fs::path file, Dialect dialect)
    : db_(std::move(db)), file_(file), source_(std::move(file)), dialect_(std::move(dialect)) {}

std::unique_ptr<Database> Database::open(std::string_view connectionString,
                                         const Options& options) {
    const fs::path source = dataSourceOf(connectionString);
    if (source.empty() || source.string().back() == '/') {
        throw Failure("The settings name no database file (db_name in settings.ini)",
                      Failure::Kind::Settings);
    }
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    if (!fs::exists(status))
        throw Failure("The database file " + source.string() + " is missing",
                      Failure::Kind::Database);
    if (fs::is_directory(status)) {
        throw Failure("The database file " + source.string() +
                          " (db_name in settings.ini) is a folder, not a file",
                      Failure::Kind::Database);
    }
    // A pipe would wait for a writer for ever.
    if (!fs::is_regular_file(status)) {
        throw Failure("The database file " + source.string() + " is not a regular file",
                      Failure::Kind::Database);
    }
    switch (kindOf(source)) {
        case SourceKind::Access: {
            const Snapshot snapshot = accessSnapshot(source, options.cacheFolder, options.indexes,
                                                     options.progress, options.jet3CodePage);
            Options copy = options;
            copy.cacheCopy = true;
            auto db = openSqliteFile(snapshot.file, copy);
            db->rebuilt_ = snapshot.rebuilt;
            db->source_ = source;
            return db;
        }
        case SourceKind::Sqlite:
            return openSqliteFile(source, options);
        case SourceKind::Unknown:
            break;
    }
    throw Failure("The file " + source.string() + " is neither an Access nor a SQLite database",
                  Failure::Kind::Database);
}

std::unique_ptr<Database> Database::openSqliteFile(const fs::path& file, const Options& options) {
    SqliteHandle db =
        openEngineFile(file, options.cacheCopy, SQLITE_OPEN_NOMUTEX, options.busyWait);
    // Pages go through SQLite's small cache, never a mapping of the whole file: a search reads
    // every page, and a mapped file would stay in the reader's memory for the whole run.
    // Reading the schema now also turns a file that is not a database into a failure here.
    Dialect dialect;
    dialect.titleColumns = options.titleColumns;
    try {
        Statement tables = prepare(db.get(),
                                   "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "upper(sql) LIKE '%WITHOUT ROWID%'");
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
            dialect.tablesWithoutRowid.emplace_back(columnText(tables.get(), 0));
        }
        check(rc, db.get(), "Cannot read the database " + file.string());
    } catch (const DamagedDatabase&) {
        throw DamagedDatabase(
            "The database " + file.string() +
                " is damaged, or is no SQLite database: " + sqlite3_errmsg(db.get()),
            sqlite3_extended_errcode(db.get()));
    }
    registerReaderFunctions(db.get(), options.folding);
    if (options.searchColumns) {
        registerScanCounter(db.get(), file, options.cacheCopy, *options.searchColumns,
                            options.folding);
    }
    auto database =
        std::unique_ptr<Database>(new Database(std::move(db), file, std::move(dialect)));
    database->scanCounter_ = options.searchColumns.has_value();
    database->cacheCopy_ = options.cacheCopy;
    database->folding_ = options.folding;
    return database;
}

void Database::attachSearchIndex(const fs::path& file, SearchIndexLayout layout) {
    if (searchIndex_) return;
    attachCacheFile(db_.get(), file, kSearchSchema, "search index");
    registerMatchCounter(db_.get(), file_, cacheCopy_, file, layout, folding_);
    auto lists = std::make_shared<WordLists>(file, folding_);
    registerWordLists(db_.get(), lists);
    wordLists_ = std::move(lists);
    searchIndex_ = std::move(layout);
    searchIndexFile_ = file;
}

void Database::releaseMemory() const {
    sqlite3_db_release_memory(db_.get());
    if (wordLists_) wordLists_->releaseMemory();
}

void Database::detachSearchIndex() {
    if (!searchIndex_) return;
    // Kept statements may read the index.
    spare_.clear();
    unregisterWordLists(db_.get());
    unregisterMatchCounter(db_.get());
    execute(db_.get(), "DETACH DATABASE " + std::string(kSearchSchema));
    wordLists_.reset();
    searchIndex_.reset();
    partSubjects_.reset();
    searchIndexFile_.clear();
}

const PartSubjects& Database::searchIndexSubjects() const {
    if (!searchIndex_) throw Failure("No search index is attached");
    if (!partSubjects_) partSubjects_ = readPartSubjects(db_.get(), *searchIndex_);
    return *partSubjects_;
}

ReusableSql Database::reusableSql(std::string_view jetSql, RowOrder order) const {
    return jetToReusableSqlite(jetSql, dialect_, order);
}

Statement Database::statement(const std::string& sql) const {
    for (auto it = spare_.rbegin(); it != spare_.rend(); ++it) {
        if (it->first == sql) {
            Statement stmt = std::move(it->second);
            spare_.erase(std::next(it).base());
            return stmt;
        }
    }
    return prepare(db_.get(), sql);
}

void Database::giveBack(const std::string& sql, Statement stmt) const {
    if (stmt == nullptr) return;
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
    if (spare_.size() >= kSpareStatements) spare_.erase(spare_.begin());
    spare_.emplace_back(sql, std::move(stmt));
}

Database::Options optionsFor(const Schema& schema, fs::path cacheFolder, ImportProgress progress) {
    Database::Options o;
    o.cacheFolder = std::move(cacheFolder);
    o.indexes = {
        {schema.subjectsTable, schema.subjectIdCol},
        {schema.subjectsTable, schema.subjectParentCol},
        {schema.questionsTable, schema.questionIdCol},
        {schema.questionsTable, schema.questionSubjectCol},
    };
    o.titleColumns = {schema.subjectTitleCol, schema.questionTitleCol};
    o.progress = std::move(progress);
    o.searchColumns = searchColumnsOf(schema);
    return o;
}

}  // namespace zarvel::db
