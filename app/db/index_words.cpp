#include "app/db/index_words.h"

#include <algorithm>
#include <iterator>

#include "app/db/index_phrase.h"
#include "app/db/index_tables.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

constexpr std::string_view kWriteFailure = "Cannot write the search index";
// Words a chunk of the list holds, in bytes: a count reads them all, a chunk at a time.
constexpr std::size_t kChunkBytes = 64 << 10;

}  // namespace

bool isOneWord(std::string_view folded) {
    if (folded.empty() || !tokenizerKeeps(folded)) return false;
    return std::all_of(folded.begin(), folded.end(),
                       [](char c) { return isWordByte(static_cast<unsigned char>(c)); });
}

void WordRowsBuilder::add(std::string_view folded, std::int64_t rowid) {
    std::size_t at = 0;
    while (at < folded.size()) {
        while (at < folded.size() && !isWordByte(static_cast<unsigned char>(folded[at]))) ++at;
        const std::size_t start = at;
        while (at < folded.size() && isWordByte(static_cast<unsigned char>(folded[at]))) ++at;
        if (at == start) continue;
        const std::string_view word = folded.substr(start, at - start);
        auto found = lists_.find(word);
        if (found == lists_.end()) found = lists_.emplace(std::string(word), RowListWriter()).first;
        found->second.add(rowid);
    }
}

void writeWordLists(sqlite3* db, std::vector<WordRowsBuilder*> workers) {
    execute(db, "CREATE TABLE " + std::string(kWordsTable) +
                    " (chunk INTEGER PRIMARY KEY, first INTEGER NOT NULL, words BLOB NOT NULL);"
                    "CREATE TABLE " +
                    std::string(kWordRowsTable) +
                    " (word INTEGER PRIMARY KEY, rows BLOB NOT NULL)");
    std::vector<std::string_view> words;
    for (WordRowsBuilder* w : workers) {
        for (const auto& [word, rows] : w->lists()) words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());

    Statement addChunk =
        prepare(db, "INSERT INTO " + std::string(kWordsTable) + " VALUES (?, ?, ?)");
    Statement addRows =
        prepare(db, "INSERT INTO " + std::string(kWordRowsTable) + " VALUES (?, ?)");
    std::string chunk;
    std::int64_t chunks = 0;
    std::int64_t first = 0;
    const auto flush = [&](std::int64_t next) {
        if (chunk.empty()) return;
        sqlite3_bind_int64(addChunk.get(), 1, chunks++);
        sqlite3_bind_int64(addChunk.get(), 2, first);
        sqlite3_bind_blob64(addChunk.get(), 3, chunk.data(), chunk.size(), SQLITE_STATIC);
        stepAndReset(addChunk.get(), db, kWriteFailure);
        chunk.clear();
        first = next;
    };
    std::vector<const std::string*> parts;
    for (std::size_t id = 0; id < words.size(); ++id) {
        const std::string_view key = words[id];
        parts.clear();
        for (WordRowsBuilder* w : workers) {
            const auto found = w->lists().find(key);
            if (found != w->lists().end()) parts.push_back(&found->second.bytes());
        }
        // The workers' rows are their own: merged, each is there once.
        std::string merged;
        if (parts.size() == 1) {
            merged = *parts[0];
        } else {
            std::vector<std::int64_t> rows;
            for (const std::string* p : parts) {
                std::vector<std::int64_t> more = decodeRowList(*p);
                std::vector<std::int64_t> both;
                both.reserve(rows.size() + more.size());
                std::merge(rows.begin(), rows.end(), more.begin(), more.end(),
                           std::back_inserter(both));
                rows = std::move(both);
            }
            RowListWriter writer;
            for (const std::int64_t r : rows) writer.add(r);
            merged = writer.release();
        }
        sqlite3_bind_int64(addRows.get(), 1, std::int64_t(id));
        sqlite3_bind_blob64(addRows.get(), 2, merged.data(), merged.size(), SQLITE_STATIC);
        stepAndReset(addRows.get(), db, kWriteFailure);

        if (chunk.size() + key.size() + 1 > kChunkBytes) flush(std::int64_t(id));
        chunk += key;
        chunk += '\0';
    }
    flush(std::int64_t(words.size()));
}

}  // namespace zarvel::db
