#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/failure.h"

namespace zarvel::db {

class Database;

// Which file a query found damaged.
enum class DamagedFile {
    Collection,  // the user's own SQLite file: named, never touched
    Copy,        // the cache's copy of an Access file (its index goes with it)
    Index,       // the search index
};

struct Damage {
    DamagedFile file = DamagedFile::Collection;
    std::string message;  // for the user: which file, what was wrong, what was done
};

// Finds out which file a query of `db` found damaged (`message`, the engine's own words). A
// file of the cache folder (the copy of an Access file, the search index) is removed, so that
// it is built again; the user's own database is only named, never touched.
Damage findDamage(const Database& db, std::string_view message);

// The files of a connection: the engine's, the one the settings name, the search index
// attached (empty: none), and whether the engine's is the cache's copy of an Access file.
struct DamageSite {
    std::filesystem::path engine;
    std::filesystem::path source;
    std::filesystem::path index;
    bool cacheCopy = false;
};

// The same for a connection to these files.
Damage findDamage(const DamageSite& site, std::string_view message);

// The same, as the failure to tell the user of.
Failure reportDamage(const Database& db, std::string_view message);

// A cache file that failed a read (`why`: the failure) is removed, and standard error says so
// in one line, which is also returned: the reader answers from the collection instead, the
// scan for the search index and the Access file, read again, for its copy.
std::string dropDamagedIndex(const std::filesystem::path& index, std::string_view why);
std::string dropDamagedCopy(const std::filesystem::path& copy, const std::filesystem::path& access,
                            std::string_view why);

// A copy of an Access file that a failure no check traced to a file puts in doubt: removed
// without a word, so that the Access file is read again. Only when what failed then succeeds
// was it damaged, which noteDamagedCopy says (`copy`: the new copy's place, the old one's).
void removeSuspectCopy(const std::filesystem::path& copy);
void noteDamagedCopy(const std::filesystem::path& copy, const std::filesystem::path& access,
                     std::string_view why);

// A build whose own files failed their page checks when read back: the disk gave back other
// bytes than it was given. The failure is the cache's, of the file being made, never the user's
// database, and says what happens now; empty when no file of the build (`built`: the index's
// file and its parts; `copy`: the copy of `access` being made) was found damaged. The build
// removes its files; their damage is forgotten.
std::optional<Failure> indexDamagedWhileBuilt(const std::vector<std::filesystem::path>& built,
                                              std::string_view why);
std::optional<Failure> copyDamagedWhileBuilt(const std::filesystem::path& copy,
                                             const std::filesystem::path& access,
                                             std::string_view why);

}  // namespace zarvel::db
