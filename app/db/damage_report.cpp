#include "app/db/damage_report.h"

#include "app/core/messages.h"
#include "app/db/collection_file.h"
#include "app/db/database.h"
#include "app/db/page_checks.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// "ok", or the first thing SQLite's own check (and the page checks of a cache copy) find wrong
// with the file.
std::string quickCheck(const fs::path& file, bool cacheCopy) {
    try {
        SqliteHandle db = openEngineFile(file, cacheCopy, 0);
        Statement stmt = prepare(db.get(), "PRAGMA quick_check(1)");
        check(sqlite3_step(stmt.get()), db.get(), "Cannot check " + file.string());
        return std::string(columnText(stmt.get(), 0));
    } catch (const Failure& f) {
        return f.what();
    }
}

// Whether it is gone.
bool remove(const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::remove(file, ec);
    forgetPageDamage(file);
    if (ec) error = ec.message();
    return !ec;
}

std::string removed(const fs::path& file) {
    std::string error;
    if (!remove(file, error)) return "; it could not be removed (" + error + "): remove it by hand";
    return "; it has been removed and is built again at the next start";
}

std::string noted(std::string line) {
    messages::error(line);
    return line;
}

}  // namespace

Damage findDamage(const Database& db, std::string_view message) {
    return findDamage({db.engineFile(), db.sourceFile(), db.searchIndexFile(), db.isCacheCopy()},
                      message);
}

Damage findDamage(const DamageSite& site, std::string_view message) {
    const fs::path& engine = site.engine;
    const fs::path& index = site.index;
    const fs::path& source = site.source;
    const bool copy = site.cacheCopy;
    // The page checks know the file; for what SQLite itself found, its check of the database
    // tells the database from the index. With no index attached the database's own file is the
    // only one the query read.
    std::string found;
    if (pageDamageFound(engine) || index.empty()) {
        found = message;
    } else if (!pageDamageFound(index)) {
        found = quickCheck(engine, copy);
    } else {
        found = "ok";
    }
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

Failure reportDamage(const Database& db, std::string_view message) {
    Damage damage = findDamage(db, message);
    return Failure(damage.message, damage.file == DamagedFile::Collection
                                       ? Failure::Kind::Damaged
                                       : Failure::Kind::DamagedCache);
}

std::string dropDamagedIndex(const fs::path& index, std::string_view why) {
    std::string error;
    const bool gone = remove(index, error);
    return noted("the search index " + index.string() + " is damaged (" + std::string(why) +
                 (gone ? "); it has been removed, and searches scan the collection until it is "
                         "built again"
                       : "); searches scan the collection, but it could not be removed (" + error +
                             "): remove it by hand"));
}

std::string dropDamagedCopy(const fs::path& copy, const fs::path& access, std::string_view why) {
    std::string error;
    const bool gone = remove(copy, error);
    return noted("the cached copy " + copy.string() + " of the Access database " + access.string() +
                 " is damaged (" + std::string(why) +
                 (gone ? "); it has been removed and is read again from the Access database"
                       : "); it could not be removed (" + error + "): remove it by hand"));
}

void removeSuspectCopy(const fs::path& copy) {
    std::string error;
    // Left in place, it is read again as it is, and the failure stays what it was.
    if (!remove(copy, error))
        noted("cannot remove the cached copy " + copy.string() + ": " + error);
}

void noteDamagedCopy(const fs::path& copy, const fs::path& access, std::string_view why) {
    noted("the cached copy " + copy.string() + " of the Access database " + access.string() +
          " was damaged (" + std::string(why) +
          "); it has been read again from the Access database");
}

namespace {

std::optional<Failure> damagedWhileBuilt(const std::vector<fs::path>& built,
                                         const std::string& made, std::string_view why,
                                         std::string_view next) {
    bool found = false;
    for (const fs::path& file : built) {
        if (!pageDamageFound(file)) continue;
        found = true;
        forgetPageDamage(file);
    }
    if (!found) return std::nullopt;
    return Failure(made + " was damaged on the disk while it was built (" + std::string(why) +
                       "); what was built has been removed" + std::string(next),
                   Failure::Kind::DamagedCache);
}

}  // namespace

std::optional<Failure> indexDamagedWhileBuilt(const std::vector<fs::path>& built,
                                              std::string_view why) {
    if (built.empty()) return std::nullopt;
    return damagedWhileBuilt(built, "The search index " + built.front().string(), why,
                             ", and searches read the whole text until it is built again. The "
                             "database itself is unchanged");
}

std::optional<Failure> copyDamagedWhileBuilt(const fs::path& copy, const fs::path& access,
                                             std::string_view why) {
    return damagedWhileBuilt(
        {copy}, "The cached copy " + copy.string() + " of the Access database " + access.string(),
        why,
        ", and the Access database is read again at the next start. The "
        "Access database itself is unchanged");
}

}  // namespace zarvel::db
