#include "app/db/search_index/index_words.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/db/search_index/index_phrase.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

// What a run's entry takes besides its bytes: the node of the table, the strings, the heap's
// own bookkeeping.
constexpr std::size_t kEntryBytes = 256;
constexpr std::string_view kWriteFailure = "Cannot write the search index";
// Runs a chunk of the list holds, in bytes: a count reads them all, a chunk at a time.
constexpr std::size_t kChunkBytes = 64 << 10;
// Places of a run up to this size are made in memory and written at once; a larger list (a
// space's, in every row) goes into its blob a buffer at a time.
constexpr std::uint64_t kWholeBlob = 64 << 10;
constexpr std::size_t kBlobBuffer = 1 << 20;

// The stored places of one run: the length of the lengths, the lengths, then the places, the
// two written side by side as the rows come.
class PlacesBlob {
public:
    PlacesBlob(sqlite3* db, sqlite3_stmt* insert) : db_(db), insert_(insert) {}
    ~PlacesBlob() {
        if (blob_ != nullptr) sqlite3_blob_close(blob_);
    }
    PlacesBlob(const PlacesBlob&) = delete;
    PlacesBlob& operator=(const PlacesBlob&) = delete;

    void begin(std::int64_t run, std::uint64_t lengthsBytes, std::uint64_t placesBytes) {
        std::string header;
        appendListNumber(header, lengthsBytes);
        lengthsAt_ = header.size();
        placesAt_ = lengthsAt_ + lengthsBytes;
        size_ = placesAt_ + placesBytes;
        lengths_.clear();
        places_.clear();
        whole_ = size_ <= kWholeBlob;
        sqlite3_bind_int64(insert_, 1, run);
        if (whole_) {
            head_ = std::move(header);
            return;
        }
        check(sqlite3_bind_zeroblob64(insert_, 2, size_), db_, std::string(kWriteFailure));
        stepAndReset(insert_, db_, kWriteFailure);
        check(sqlite3_blob_open(db_, "main", std::string(kWordPlacesTable).c_str(), "places", run,
                                1, &blob_),
              db_, std::string(kWriteFailure));
        write(header, 0);
    }
    std::string& lengths() { return lengths_; }
    std::string& places() { return places_; }
    // What has gathered, written out when it is large enough (or at the end).
    void flush(bool last = false) {
        if (whole_) return;
        if (last || lengths_.size() >= kBlobBuffer) {
            write(lengths_, lengthsAt_);
            lengthsAt_ += lengths_.size();
            lengths_.clear();
        }
        if (last || places_.size() >= kBlobBuffer) {
            write(places_, placesAt_);
            placesAt_ += places_.size();
            places_.clear();
        }
    }
    void end() {
        if (whole_) {
            head_ += lengths_;
            head_ += places_;
            if (head_.size() != size_) overrun();
            sqlite3_bind_blob64(insert_, 2, head_.data(), head_.size(), SQLITE_STATIC);
            stepAndReset(insert_, db_, kWriteFailure);
            return;
        }
        flush(true);
        if (placesAt_ != size_) overrun();
        sqlite3_blob* blob = blob_;
        blob_ = nullptr;
        check(sqlite3_blob_close(blob), db_, std::string(kWriteFailure));
    }

private:
    // The lengths of the runs' places and the places themselves did not agree.
    [[noreturn]] static void overrun() {
        throw Failure("The search index's word lists do not hang together");
    }
    void write(const std::string& bytes, std::uint64_t at) {
        if (bytes.empty()) return;
        if (at + bytes.size() > size_) overrun();
        check(sqlite3_blob_write(blob_, bytes.data(), static_cast<int>(bytes.size()),
                                 static_cast<int>(at)),
              db_, std::string(kWriteFailure));
    }

    sqlite3* db_;
    sqlite3_stmt* insert_;
    sqlite3_blob* blob_ = nullptr;
    bool whole_ = true;
    std::string head_;
    std::string lengths_;
    std::string places_;
    std::uint64_t lengthsAt_ = 0;
    std::uint64_t placesAt_ = 0;
    std::uint64_t size_ = 0;
};

// The runs of the segments in sorted order: each time, the segments whose next run is the
// least.
class SegmentMerge {
public:
    explicit SegmentMerge(const std::vector<WordSegments::Segment>& segments) {
        for (const WordSegments::Segment& s : segments) {
            auto fd = files_.find(s.file);
            if (fd == files_.end()) {
                const int opened = ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC);
                if (opened < 0) {
                    throw Failure("Cannot read the search index's word lists in " +
                                  s.file.string() + ": " + std::strerror(errno));
                }
                fd = files_.emplace(s.file, opened).first;
            }
            readers_.emplace_back(fd->second, s);
        }
        for (std::size_t i = 0; i < readers_.size(); ++i) advance(i);
    }
    ~SegmentMerge() {
        for (const auto& [file, fd] : files_) ::close(fd);
    }
    SegmentMerge(const SegmentMerge&) = delete;
    SegmentMerge& operator=(const SegmentMerge&) = delete;

    // The readers at the next run, in the segments' order; empty at the end.
    const std::vector<WordSegmentReader*>& next() {
        for (WordSegmentReader* r : current_) advance(index(r));
        current_.clear();
        if (heap_.empty()) return current_;
        const std::string run = readers_[heap_.front()].run();
        while (!heap_.empty() && readers_[heap_.front()].run() == run) {
            std::pop_heap(heap_.begin(), heap_.end(), later());
            current_.push_back(&readers_[heap_.back()]);
            heap_.pop_back();
        }
        std::sort(current_.begin(), current_.end());
        return current_;
    }

private:
    // The heap's order: the least run first, of two equal ones the earlier segment.
    struct Later {
        const std::vector<WordSegmentReader>* readers;
        bool operator()(std::size_t a, std::size_t b) const {
            const int c = (*readers)[a].run().compare((*readers)[b].run());
            return c != 0 ? c > 0 : a > b;
        }
    };
    Later later() const { return {&readers_}; }
    std::size_t index(const WordSegmentReader* r) const {
        return static_cast<std::size_t>(r - readers_.data());
    }
    void advance(std::size_t i) {
        if (!readers_[i].next()) return;
        heap_.push_back(i);
        std::push_heap(heap_.begin(), heap_.end(), later());
    }

    std::map<std::filesystem::path, int> files_;
    std::vector<WordSegmentReader> readers_;  // never grows once made: the heap points into it
    std::vector<std::size_t> heap_;
    std::vector<WordSegmentReader*> current_;
};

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
            if (found == lists_.end()) {
                found = lists_.emplace(std::string(run), Entry()).first;
                bytes_ += run.size() + kEntryBytes;
            }
            Entry& e = found->second;
            const std::size_t before = e.data.size();
            if (!e.touched) {
                e.touched = true;
                e.rowStart = e.data.size();
                touched_.push_back(&e);
                appendListNumber(e.data, place);
            } else {
                appendListNumber(e.data, place - e.last);
            }
            bytes_ += e.data.size() - before;
            e.last = place;
            ++place;
        }
        ++place;  // between two columns
    }
    for (Entry* e : touched_) {
        const std::size_t before = e->rows.bytes().size() + e->lengths.size();
        e->rows.add(rowid);
        appendListNumber(e->lengths, e->data.size() - e->rowStart);
        e->touched = false;
        bytes_ += e->rows.bytes().size() + e->lengths.size() - before;
    }
    touched_.clear();
}

void WordRowsBuilder::clear() {
    lists_.clear();
    touched_.clear();
    bytes_ = 0;
}

void writeWordLists(sqlite3* db, const std::vector<WordSegments::Segment>& segments) {
    execute(db, "CREATE TABLE " + std::string(kWordsTable) +
                    " (chunk INTEGER PRIMARY KEY, first INTEGER NOT NULL, words BLOB NOT NULL);"
                    "CREATE TABLE " +
                    std::string(kWordRowsTable) +
                    " (word INTEGER PRIMARY KEY, rows BLOB NOT NULL);"
                    "CREATE TABLE " +
                    std::string(kWordPlacesTable) +
                    " (word INTEGER PRIMARY KEY, places BLOB NOT NULL)");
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
    PlacesBlob places(db, addPlaces.get());
    SegmentMerge merge(segments);
    std::int64_t id = 0;
    // One worker's rows of a run, in rowid order, each with its places: its segments one
    // after the other, since each holds rows after those of the one before.
    struct Source {
        std::vector<WordSegmentReader*> links;
        std::size_t link = 0;
        RowListReader rows{{}};
        std::size_t lengthAt = 0;
        std::int64_t row = 0;

        WordSegmentReader& reader() const { return *links[link]; }
        // To the first row of the next segment that has one; false past the last.
        bool nextLink() {
            while (++link < links.size()) {
                rows = RowListReader(links[link]->rows());
                lengthAt = 0;
                if (rows.next(row)) return true;
            }
            return false;
        }
    };
    std::vector<Source> sources;
    std::vector<std::size_t> heap;
    RowListWriter list;
    const auto later = [&](std::size_t a, std::size_t b) {
        return sources[a].row > sources[b].row;
    };
    const auto copyPlaces = [&](WordSegmentReader& r, std::uint64_t bytes) {
        while (bytes > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kBlobBuffer));
            r.readPlaces(places.places(), n);
            places.flush();
            bytes -= n;
        }
    };
    for (const std::vector<WordSegmentReader*>* runs = &merge.next(); !runs->empty();
         runs = &merge.next(), ++id) {
        const std::string& run = runs->front()->run();
        std::uint64_t lengthsBytes = 0;
        std::uint64_t placesBytes = 0;
        sources.clear();
        for (WordSegmentReader* r : *runs) {
            lengthsBytes += r->lengths().size();
            placesBytes += r->placesLeft();
            if (sources.empty() || r->file() != sources.back().links.back()->file())
                sources.emplace_back();
            sources.back().links.push_back(r);
        }
        places.begin(id, lengthsBytes, placesBytes);
        // The workers' rows are their own: merged in rowid order, each with its places, a
        // stretch of one worker's rows at a time.
        heap.clear();
        for (std::size_t s = 0; s < sources.size(); ++s) {
            Source& source = sources[s];
            source.link = static_cast<std::size_t>(-1);
            if (source.nextLink()) heap.push_back(s);
        }
        std::make_heap(heap.begin(), heap.end(), later);
        list = RowListWriter();
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const std::size_t at = heap.back();
            heap.pop_back();
            Source& s = sources[at];
            const bool alone = heap.empty();
            const std::int64_t limit = alone ? 0 : sources[heap.front()].row;
            bool more = false;
            do {
                WordSegmentReader& r = s.reader();
                const std::size_t from = s.lengthAt;
                std::uint64_t bytes = 0;
                bool inLink = false;
                do {
                    list.add(s.row);
                    bytes += readListNumber(r.lengths(), s.lengthAt);
                    inLink = s.rows.next(s.row);
                } while (inLink && (alone || s.row < limit));
                places.lengths().append(r.lengths(), from, s.lengthAt - from);
                copyPlaces(r, bytes);
                more = inLink || s.nextLink();
            } while (more && (alone || s.row < limit));
            if (more) {
                heap.push_back(at);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
        const std::string& rows = list.bytes();
        sqlite3_bind_int64(addRows.get(), 1, id);
        sqlite3_bind_blob64(addRows.get(), 2, rows.data(), rows.size(), SQLITE_STATIC);
        stepAndReset(addRows.get(), db, kWriteFailure);
        places.end();
        if (chunk.size() + run.size() + 1 > kChunkBytes) flush(id);
        chunk += run;
        chunk += '\0';
    }
    flush(id);
}

}  // namespace zarvel::db
