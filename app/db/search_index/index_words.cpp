#include "app/db/search_index/index_words.h"

#include <algorithm>

#include "app/db/search_index/index_phrase.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

constexpr std::string_view kWriteFailure = "Cannot write the search index";
// Runs a chunk of the list holds, in bytes: a count reads them all, a chunk at a time.
constexpr std::size_t kChunkBytes = 64 << 10;

// The places of each row of an entry.
std::vector<std::string_view> placesOfRows(const WordRowsBuilder::Entry& e) {
    std::vector<std::string_view> rows;
    std::size_t at = 0;
    std::size_t data = 0;
    while (at < e.lengths.size()) {
        const std::uint64_t length = readListNumber(e.lengths, at);
        rows.push_back(std::string_view(e.data).substr(data, length));
        data += length;
    }
    return rows;
}

// The stored form: the length of the lengths, the lengths, the places.
std::string storedPlaces(std::string_view lengths, std::string_view data) {
    std::string out;
    appendListNumber(out, lengths.size());
    out += lengths;
    out += data;
    return out;
}

}  // namespace

std::vector<std::string_view> runsOf(std::string_view text) {
    std::vector<std::string_view> runs;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const bool word = isWordByte(static_cast<unsigned char>(text[at]));
        while (at < text.size() && isWordByte(static_cast<unsigned char>(text[at])) == word) ++at;
        runs.push_back(text.substr(start, at - start));
    }
    return runs;
}

bool wordListsAnswer(std::string_view folded) {
    return !folded.empty() && tokenizerKeeps(folded);
}

void WordRowsBuilder::add(std::int64_t rowid, const std::array<std::string_view, 3>& columns) {
    std::uint64_t place = 0;
    for (const std::string_view column : columns) {
        for (const std::string_view run : runsOf(column)) {
            auto found = lists_.find(run);
            if (found == lists_.end()) found = lists_.emplace(std::string(run), Entry()).first;
            Entry& e = found->second;
            if (!e.touched) {
                e.touched = true;
                e.rowStart = e.data.size();
                touched_.push_back(&e);
                appendListNumber(e.data, place);
            } else {
                appendListNumber(e.data, place - e.last);
            }
            e.last = place;
            ++place;
        }
        ++place;  // between two columns
    }
    for (Entry* e : touched_) {
        e->rows.add(rowid);
        appendListNumber(e->lengths, e->data.size() - e->rowStart);
        e->touched = false;
    }
    touched_.clear();
}

void writeWordLists(sqlite3* db, const std::vector<WordRowsBuilder*>& workers) {
    execute(db, "CREATE TABLE " + std::string(kWordsTable) +
                    " (chunk INTEGER PRIMARY KEY, first INTEGER NOT NULL, words BLOB NOT NULL);"
                    "CREATE TABLE " +
                    std::string(kWordRowsTable) +
                    " (word INTEGER PRIMARY KEY, rows BLOB NOT NULL);"
                    "CREATE TABLE " +
                    std::string(kWordPlacesTable) +
                    " (word INTEGER PRIMARY KEY, places BLOB NOT NULL)");
    std::vector<std::string_view> words;
    for (WordRowsBuilder* w : workers) {
        for (const auto& [word, entry] : w->lists()) words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());

    Statement addChunk =
        prepare(db, "INSERT INTO " + std::string(kWordsTable) + " VALUES (?, ?, ?)");
    Statement addRows =
        prepare(db, "INSERT INTO " + std::string(kWordRowsTable) + " VALUES (?, ?)");
    Statement addPlaces =
        prepare(db, "INSERT INTO " + std::string(kWordPlacesTable) + " VALUES (?, ?)");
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
    const auto write = [&](Statement& stmt, std::int64_t id, std::string_view bytes) {
        sqlite3_bind_int64(stmt.get(), 1, id);
        sqlite3_bind_blob64(stmt.get(), 2, bytes.data(), bytes.size(), SQLITE_STATIC);
        stepAndReset(stmt.get(), db, kWriteFailure);
    };
    std::vector<const WordRowsBuilder::Entry*> parts;
    for (std::size_t id = 0; id < words.size(); ++id) {
        const std::string_view key = words[id];
        parts.clear();
        for (WordRowsBuilder* w : workers) {
            const auto found = w->lists().find(key);
            if (found != w->lists().end()) parts.push_back(&found->second);
        }
        if (parts.size() == 1) {
            write(addRows, std::int64_t(id), parts[0]->rows.bytes());
            write(addPlaces, std::int64_t(id), storedPlaces(parts[0]->lengths, parts[0]->data));
        } else {
            // The workers' rows are their own: merged in rowid order, each with its places.
            struct Row {
                std::int64_t rowid;
                std::string_view places;
            };
            std::vector<Row> rows;
            for (const WordRowsBuilder::Entry* p : parts) {
                const std::vector<std::int64_t> ids = decodeRowList(p->rows.bytes());
                const std::vector<std::string_view> entries = placesOfRows(*p);
                for (std::size_t k = 0; k < ids.size() && k < entries.size(); ++k)
                    rows.push_back({ids[k], entries[k]});
            }
            std::sort(rows.begin(), rows.end(),
                      [](const Row& a, const Row& b) { return a.rowid < b.rowid; });
            RowListWriter list;
            std::string lengths;
            std::string data;
            for (const Row& r : rows) {
                list.add(r.rowid);
                appendListNumber(lengths, r.places.size());
                data += r.places;
            }
            write(addRows, std::int64_t(id), list.bytes());
            write(addPlaces, std::int64_t(id), storedPlaces(lengths, data));
        }
        if (chunk.size() + key.size() + 1 > kChunkBytes) flush(std::int64_t(id));
        chunk += key;
        chunk += '\0';
    }
    flush(std::int64_t(words.size()));
}

}  // namespace zarvel::db
