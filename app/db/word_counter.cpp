/*
 * Counts the rows holding a phrase from the index's word lists, without reading the rows' text.
 * The folded phrase is searched for inside the stored words, the row list of each matching word is
 * fetched, and the distinct rows are counted. The words are loaded on the first count that needs
 * them and kept, so later calls must pass a connection with the same index attached.
 */
#include "app/db/word_counter.h"

#include <algorithm>
#include <cstring>

#include "app/core/persian_fold.h"
#include "app/db/index_tables.h"
#include "app/db/index_words.h"
#include "app/db/row_list.h"
#include "app/db/search_index_layout.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

constexpr std::string_view kReadFailure = "Cannot read the search index's words";

// The view points into SQLite's memory and lasts only until the statement moves on or is reset.
std::string_view blobAt(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data == nullptr ? std::string_view()
                           : std::string_view(static_cast<const char*>(data), std::size_t(size));
}

// The numbers of the words of a chunk that hold the needle, which holds no zero byte.
void wordsHolding(const std::string& words, std::int64_t first, std::string_view needle,
                  std::vector<std::int64_t>& out) {
    const char* begin = words.data();
    const char* end = begin + words.size();
    const char* counted = begin;  // the zero bytes before it are counted in `id`
    std::int64_t id = first;
    for (const char* at = begin; at < end;) {
        const void* hit = memmem(at, std::size_t(end - at), needle.data(), needle.size());
        if (hit == nullptr) break;
        const char* h = static_cast<const char*>(hit);
        // Word numbers are not stored but counted from the zero bytes passed. With first = 10 and
        // the words ab, cd, ab, the needle "b" hits the first word, 10; id then moves to 11, and
        // the one zero byte before the next hit makes it 12.
        id += std::count(counted, h, '\0');
        out.push_back(id);
        // On to the next word.
        const void* stop = std::memchr(h, '\0', std::size_t(end - h));
        if (stop == nullptr) throw DamagedDatabase("the search index's list of words is cut short");
        counted = static_cast<const char*>(stop) + 1;
        ++id;
        // Resuming after the word's end lists a word once even if it holds the needle twice.
        at = counted;
    }
}

}  // namespace

void WordCounter::load(sqlite3* db) {
    Statement chunks = prepare(db, "SELECT first, words FROM " + std::string(kSearchSchema) + "." +
                                       std::string(kWordsTable) + " ORDER BY chunk");
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(chunks.get())) == SQLITE_ROW) {
        chunks_.push_back(
            {sqlite3_column_int64(chunks.get(), 0), std::string(blobAt(chunks.get(), 1))});
    }
    // The loop ends alike after the last row and on an error; this tells them apart.
    check(rc, db, kReadFailure);
    loaded_ = true;
}

std::optional<std::int64_t> WordCounter::count(sqlite3* db, std::string_view phrase) {
    const std::string needle = text::foldForSearch(phrase);
    // Nothing means the lists cannot answer, unlike the 0 below, which is a real count.
    if (!isOneWord(needle)) return std::nullopt;
    if (!loaded_) load(db);
    std::vector<std::int64_t> ids;
    for (const Chunk& c : chunks_) wordsHolding(c.words, c.first, needle, ids);
    if (ids.empty()) return 0;

    Statement rows = prepare(db, "SELECT rows FROM " + std::string(kSearchSchema) + "." +
                                     std::string(kWordRowsTable) + " WHERE word = ?");
    std::vector<std::string> lists;
    lists.reserve(ids.size());
    for (const std::int64_t id : ids) {
        sqlite3_bind_int64(rows.get(), 1, id);
        const int rc = sqlite3_step(rows.get());
        if (rc == SQLITE_DONE) throw DamagedDatabase("a word of the search index has no rows");
        check(rc, db, kReadFailure);
        // Copied, because the reset below ends the life of the blob's memory.
        lists.emplace_back(blobAt(rows.get(), 0));
        sqlite3_reset(rows.get());
    }
    // A row found under several words counts once: the lists {1, 4} and {4, 9} give 3.
    return std::int64_t(distinctRows({lists.begin(), lists.end()}));
}

}  // namespace zarvel::db
