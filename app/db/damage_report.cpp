#include "app/db/damage_report.h"

#include <filesystem>

#include "app/db/collection_file.h"
#include "app/db/database.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// "ok", or the first thing SQLite's own check finds wrong with the file.
std::string quickCheck(const fs::path& file) {
    try {
        SqliteHandle db = openCollectionFile(file, 0);
        Statement stmt = prepare(db.get(), "PRAGMA quick_check(1)");
        check(sqlite3_step(stmt.get()), db.get(), "Cannot check " + file.string());
        return std::string(columnText(stmt.get(), 0));
    } catch (const Failure& f) {
        return f.what();
    }
}

std::string removed(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) return "; it could not be removed (" + ec.message() + "): remove it by hand";
    return "; it has been removed and is built again at the next start";
}

}  // namespace

Damage findDamage(const Database& db, std::string_view message) {
    return findDamage(db.engineFile(), db.sourceFile(), db.searchIndexFile(), message);
}

Damage findDamage(const fs::path& engine, const fs::path& source, const fs::path& index,
                  std::string_view message) {
    const bool copy = engine != source;
    // With no index attached the database's own file is the only one the query read.
    const std::string found = index.empty() ? std::string(message) : quickCheck(engine);
    if (found != "ok") {
        if (copy) {
            // The index was made from this copy, so it goes too.
            if (!index.empty()) removed(index);
            return {DamagedFile::Copy, "The cached copy " + engine.string() +
                                           " of the Access database " + source.string() +
                                           " is damaged (" + found + ")" + removed(engine) +
                                           ". The Access database itself is unchanged"};
        }
        return {DamagedFile::Collection,
                "The database " + engine.string() + " is damaged: " + found};
    }
    return {DamagedFile::Index, "The search index " + index.string() + " is damaged (" +
                                    std::string(message) + ")" + removed(index) +
                                    ". The database itself is unchanged"};
}

std::string reportDamage(const Database& db, std::string_view message) {
    return findDamage(db, message).message;
}

}  // namespace zarvel::db
