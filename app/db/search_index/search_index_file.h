#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "app/db/search_index/index_build.h"
#include "app/db/search_index/search_columns.h"
#include "app/db/search_index/search_index_layout.h"

struct sqlite3;

namespace zarvel::db {

// The text index of the search. It lives in a file of its own in the cache folder, beside the
// database and never inside it, keyed by the database file (path, size, modification time,
// inode, change time; its write-ahead log's too) and the names of the tables and columns it
// was made from; a current file is reused, a stale one built again under a temporary name and
// renamed into place once complete.
//
// The index holds, per question, the three searched columns folded as the search folds them,
// in SQLite's FTS5 with the trigram tokenizer: a quoted phrase of three or more characters then
// matches exactly where the folded column holds it, as the scan's substring test would.
// The subjects of the parts of `layout`, from the index attached to `db` as kSearchSchema. A
// subject of a part that the layout lacks throws DamagedDatabase.
PartSubjects readPartSubjects(sqlite3* db, const SearchIndexLayout& layout);

class SearchIndexFile {
public:
    // The index of `database` (a SQLite file; the cache's copy of an Access file when
    // `cacheCopy`) in `cacheFolder`/search.
    SearchIndexFile(const std::filesystem::path& database, const std::filesystem::path& cacheFolder,
                    SearchColumns columns, bool cacheCopy = false);

    const std::filesystem::path& file() const { return file_; }

    // The layout of the file when it is current; nothing when it is missing or stale. A file
    // found damaged is removed, and standard error says so.
    std::optional<SearchIndexLayout> current() const;

    // Builds the file when it is not current, on up to `threads` threads (0: one a core).
    // `cancel`, when given and set, stops the build (which then fails and leaves nothing
    // behind). `wordListBytes`: see buildIndexFile. Returns whether it was built.
    bool build(const IndexProgress& progress, const std::atomic<bool>* cancel = nullptr,
               std::size_t threads = 0, std::size_t wordListBytes = 0) const;

private:
    std::filesystem::path database_;
    std::filesystem::path file_;
    SearchColumns columns_;
    bool cacheCopy_;
};

}  // namespace zarvel::db
