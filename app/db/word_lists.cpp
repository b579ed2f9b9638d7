#include "app/db/word_lists.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

#include "app/core/failure.h"
#include "app/core/persian_fold.h"
#include "app/db/cache_file.h"
#include "app/db/index_tables.h"
#include "app/db/index_words.h"
#include "app/db/row_list.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

constexpr std::string_view kReadFailure = "Cannot read the search index's words";
// Past this many runs of the text for the first or last run of a phrase (such as one letter
// that ends thousands of words), reading the text costs less.
constexpr std::size_t kMaxRunsPerEnd = 256;
// Past this many bytes of places to read (two common short runs, say), the trigrams answer
// sooner.
constexpr std::uint64_t kMaxPlacesRead = 4 << 20;

std::string_view blobAt(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data == nullptr ? std::string_view()
                           : std::string_view(static_cast<const char*>(data), std::size_t(size));
}

[[noreturn]] void damaged(const char* what) {
    throw DamagedDatabase(std::string("the search index's word lists are damaged: ") + what);
}

// Where a run of the phrase may sit in a run of the text.
enum class Fit { Inside, Ends, Begins, Whole };

// For run `i` of a phrase of several: the first ends a run of the text, the last begins one,
// the others are whole runs.
Fit fitOfRun(std::size_t i, std::size_t runs) {
    return i == 0 ? Fit::Ends : i + 1 == runs ? Fit::Begins : Fit::Whole;
}

// The numbers of the runs of a chunk that hold `run` as `fit` says; `run` holds no zero byte.
void fitIn(const std::string& runs, std::int64_t first, std::string_view run, Fit fit,
           std::vector<std::int64_t>& out) {
    const bool atEnd = fit == Fit::Ends || fit == Fit::Whole;
    const bool atStart = fit == Fit::Begins || fit == Fit::Whole;
    std::string needle(run);
    if (atEnd) needle += '\0';
    const char* begin = runs.data();
    const char* end = begin + runs.size();
    const char* counted = begin;  // the zero bytes before it are counted in `id`
    std::int64_t id = first;
    for (const char* at = begin; at < end;) {
        const void* hit = memmem(at, std::size_t(end - at), needle.data(), needle.size());
        if (hit == nullptr) break;
        const char* h = static_cast<const char*>(hit);
        if (atStart && h != begin && h[-1] != '\0') {
            at = h + 1;
            continue;
        }
        id += std::count(counted, h, '\0');
        out.push_back(id);
        // On to the next run.
        const void* stop = std::memchr(h + run.size(), '\0', std::size_t(end - h - run.size()));
        if (stop == nullptr) damaged("the list of runs is cut short");
        counted = static_cast<const char*>(stop) + 1;
        ++id;
        at = counted;
    }
}

// A blob of the index read forward a window at a time: the places of a common run (a space)
// are many, and most rows are stepped over.
class BlobWindow {
public:
    BlobWindow(sqlite3* db, sqlite3_blob* blob, std::size_t size, std::size_t window)
        : db_(db), blob_(blob), size_(size), window_(window) {}

    unsigned char at(std::size_t offset) {
        if (offset >= size_) damaged("the places end too soon");
        if (offset < start_ || offset >= start_ + bytes_.size()) {
            const std::size_t n = std::min(window_, size_ - offset);
            bytes_.resize(n);
            check(sqlite3_blob_read(blob_, bytes_.data(), int(n), int(offset)), db_, kReadFailure);
            start_ = offset;
        }
        return static_cast<unsigned char>(bytes_[offset - start_]);
    }

    std::uint64_t number(std::size_t& offset) {
        // Most numbers are one byte, in the window already.
        if (offset >= start_ && offset < start_ + bytes_.size()) {
            const auto b = static_cast<unsigned char>(bytes_[offset - start_]);
            if (b < 0x80) {
                ++offset;
                return b;
            }
        }
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = at(offset++);
            v |= std::uint64_t(b & 0x7F) << shift;
            if (b < 0x80) return v;
        }
        damaged("a number too long");
    }

private:
    sqlite3* db_;
    sqlite3_blob* blob_;
    std::size_t size_;
    std::size_t window_;
    std::string bytes_;
    std::size_t start_ = 0;
};

// The places of one run of the text, row by row: the rows' lengths read in order, and only the
// places of the rows asked for.
class PlaceReader {
public:
    PlaceReader(sqlite3* db, std::int64_t run) {
        const int rc = sqlite3_blob_open(db, "main", std::string(kWordPlacesTable).c_str(),
                                         "places", run, 0, &blob_);
        if (rc != SQLITE_OK) {
            sqlite3_blob_close(blob_);
            blob_ = nullptr;
            check(rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc, db, kReadFailure);
        }
        size_ = std::size_t(sqlite3_blob_bytes(blob_));
        // A small list is read at once; the lengths of a large one are read through, its
        // places here and there.
        if (size_ <= kWhole) {
            lengths_.emplace(db, blob_, size_, size_);
            data_ = &*lengths_;
        } else {
            lengths_.emplace(db, blob_, size_, kLengthsWindow);
            places_.emplace(db, blob_, size_, kPlacesWindow);
            data_ = &*places_;
        }
        std::size_t at = 0;
        const std::uint64_t lengthsBytes = lengths_->number(at);
        if (lengthsBytes > size_ - at) damaged("the rows' lengths past the end");
        lengthAt_ = at;
        dataAt_ = lengthsEnd_ = at + lengthsBytes;
    }
    PlaceReader(const PlaceReader&) = delete;
    PlaceReader& operator=(const PlaceReader&) = delete;
    ~PlaceReader() { sqlite3_blob_close(blob_); }

    std::size_t size() const { return size_; }

    // Steps over the places of the next row.
    void skip() { dataAt_ += length(); }

    // The places of the next row, added to `out`.
    void read(std::vector<std::uint32_t>& out) {
        const std::size_t end = dataAt_ + length();
        std::uint64_t place = 0;
        bool first = true;
        while (dataAt_ < end) {
            const std::uint64_t step = data_->number(dataAt_);
            if (!first && step == 0) damaged("two places of a run are one");
            place += step;
            if (place > UINT32_MAX || dataAt_ > end) damaged("a place past the end of its row");
            out.push_back(static_cast<std::uint32_t>(place));
            first = false;
        }
    }

private:
    std::uint64_t length() {
        if (lengthAt_ >= lengthsEnd_) damaged("more rows than places");
        const std::uint64_t n = lengths_->number(lengthAt_);
        if (n > size_ - std::min(size_, dataAt_)) damaged("a row's places past the end");
        return n;
    }

    static constexpr std::size_t kWhole = 1 << 20;
    static constexpr std::size_t kLengthsWindow = 64 << 10;
    static constexpr std::size_t kPlacesWindow = 16 << 10;
    sqlite3_blob* blob_ = nullptr;
    std::size_t size_ = 0;
    std::optional<BlobWindow> lengths_;
    std::optional<BlobWindow> places_;
    BlobWindow* data_ = nullptr;
    std::size_t lengthAt_ = 0;
    std::size_t lengthsEnd_ = 0;
    std::size_t dataAt_ = 0;
};

// One run of the text that a run of the phrase may be: its rows, and its places in them.
struct Candidate {
    std::vector<std::int64_t> rows;
    std::size_t next = 0;  // the first row whose places are not read or stepped over
    std::unique_ptr<PlaceReader> places;
};

// A run of the phrase, `offset` runs after its first, and the runs of the text it may be.
struct Step {
    std::size_t offset = 0;
    std::vector<Candidate> candidates;
    std::size_t places = 0;  // bytes of all candidates' places together
    // The candidates by their next row, the first on top: a row is looked for only in those
    // that hold it, however many candidates there are.
    std::vector<std::pair<std::int64_t, std::size_t>> queue;

    void start() {
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (!candidates[k].rows.empty()) queue.emplace_back(candidates[k].rows[0], k);
        }
        std::make_heap(queue.begin(), queue.end(), std::greater<>());
    }
};

std::vector<std::int64_t> rowsOf(sqlite3_stmt* stmt, std::int64_t run) {
    sqlite3_bind_int64(stmt, 1, run);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) damaged("a run has no rows");
    check(rc, sqlite3_db_handle(stmt), kReadFailure);
    std::vector<std::int64_t> rows = decodeRowList(blobAt(stmt, 0));
    sqlite3_reset(stmt);
    return rows;
}

// The rows of all the step's candidates, each once, in order.
std::vector<std::int64_t> unionOf(const Step& step) {
    std::vector<std::vector<std::int64_t>> lists;
    for (const Candidate& c : step.candidates) lists.push_back(c.rows);
    return unionOfRows(lists);
}

// The places in `row` of the step's candidates, sorted; rows before it stepped over.
void placesIn(Step& step, std::int64_t row, std::vector<std::uint32_t>& out) {
    out.clear();
    std::size_t read = 0;
    if (step.queue.empty() || step.queue.front().first > row) return;
    while (!step.queue.empty() && step.queue.front().first <= row) {
        std::pop_heap(step.queue.begin(), step.queue.end(), std::greater<>());
        const std::size_t k = step.queue.back().second;
        step.queue.pop_back();
        Candidate& c = step.candidates[k];
        while (c.next < c.rows.size() && c.rows[c.next] < row) {
            c.places->skip();
            ++c.next;
        }
        if (c.next < c.rows.size() && c.rows[c.next] == row) {
            c.places->read(out);
            ++c.next;
            ++read;
        }
        if (c.next < c.rows.size()) {
            step.queue.emplace_back(c.rows[c.next], k);
            std::push_heap(step.queue.begin(), step.queue.end(), std::greater<>());
        }
    }
    if (read > 1) std::sort(out.begin(), out.end());  // each run's own places are in order
}

}  // namespace

// Opened at once, so that the file stays the one attached beside it even when a newer index
// is renamed into its place, or the cache is cleaned, while the reader runs.
WordLists::WordLists(std::filesystem::path indexFile)
    : file_(std::move(indexFile)), db_(openCacheFile(file_, SQLITE_OPEN_NOMUTEX)) {}

WordLists::~WordLists() = default;

void WordLists::load() {
    Statement chunks = prepare(
        db_.get(), "SELECT first, words FROM " + std::string(kWordsTable) + " ORDER BY chunk");
    std::vector<Chunk> read;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(chunks.get())) == SQLITE_ROW) {
        read.push_back(
            {sqlite3_column_int64(chunks.get(), 0), std::string(blobAt(chunks.get(), 1))});
    }
    check(rc, db_.get(), kReadFailure);
    chunks_ = std::move(read);
    loaded_ = true;
}

std::vector<std::int64_t> WordLists::runsFitting(std::string_view run, int fit) const {
    std::vector<std::int64_t> ids;
    for (const Chunk& c : chunks_) fitIn(c.runs, c.first, run, Fit(fit), ids);
    return ids;
}

bool WordLists::answers(std::string_view phrase) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string needle = text::foldForSearch(phrase);
    if (!wordListsAnswer(needle)) return false;
    if (!loaded_) load();
    const std::vector<std::string_view> runs = runsOf(needle);
    if (runs.size() == 1) return true;
    Statement sizeOf = prepare(db_.get(), "SELECT length(places) FROM " +
                                              std::string(kWordPlacesTable) + " WHERE word = ?");
    // The two steps with the fewest places are read in every row that holds them all; the
    // others only where those stand in their places, few rows.
    std::uint64_t fewest = UINT64_MAX;
    std::uint64_t next = UINT64_MAX;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Fit fit = fitOfRun(i, runs.size());
        const std::vector<std::int64_t> ids = runsFitting(runs[i], int(fit));
        if (ids.empty()) return true;  // nowhere
        if (ids.size() > kMaxRunsPerEnd) return false;
        std::uint64_t step = 0;
        for (const std::int64_t id : ids) {
            sqlite3_bind_int64(sizeOf.get(), 1, id);
            const int rc = sqlite3_step(sizeOf.get());
            if (rc == SQLITE_DONE) damaged("a run has no places");
            check(rc, db_.get(), kReadFailure);
            step += std::uint64_t(sqlite3_column_int64(sizeOf.get(), 0));
            sqlite3_reset(sizeOf.get());
        }
        if (step < fewest) {
            next = fewest;
            fewest = step;
        } else if (step < next) {
            next = step;
        }
    }
    return fewest <= kMaxPlacesRead && next <= kMaxPlacesRead - fewest;
}

WordLists::Rows WordLists::rowsHolding(std::string_view phrase) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string needle = text::foldForSearch(phrase);
    if (lastPhrase_ && *lastPhrase_ == needle) return lastRows_;
    if (!wordListsAnswer(needle)) throw Failure("The word lists cannot answer this phrase");
    if (!loaded_) load();
    lastPhrase_.reset();
    lastRows_ = std::make_shared<const std::vector<std::int64_t>>(find(needle));
    lastPhrase_ = needle;
    return lastRows_;
}

std::vector<std::int64_t> WordLists::find(const std::string& needle) {
    sqlite3* db = db_.get();
    const std::vector<std::string_view> runs = runsOf(needle);
    Statement rowsQuery =
        prepare(db, "SELECT rows FROM " + std::string(kWordRowsTable) + " WHERE word = ?");

    // One run: the rows of every run of the text that holds it.
    if (runs.size() == 1) {
        std::vector<std::vector<std::int64_t>> lists;
        for (const std::int64_t id : runsFitting(runs[0], int(Fit::Inside)))
            lists.push_back(rowsOf(rowsQuery.get(), id));
        return unionOfRows(lists);
    }

    // Several: the rows where the runs stand one after the other, looked for from the step
    // with the fewest places, each next step read only in the rows still left.
    std::vector<Step> steps(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Fit fit = fitOfRun(i, runs.size());
        const std::vector<std::int64_t> ids = runsFitting(runs[i], int(fit));
        if (ids.empty()) return {};
        if (ids.size() > kMaxRunsPerEnd) throw Failure("The word lists cannot answer this phrase");
        steps[i].offset = i;
        for (const std::int64_t id : ids) {
            Candidate c;
            c.rows = rowsOf(rowsQuery.get(), id);
            c.places = std::make_unique<PlaceReader>(db, id);
            steps[i].places += c.places->size();
            steps[i].candidates.push_back(std::move(c));
        }
    }
    // The step with the fewest places first: a space's places, in every row, are read last and
    // only where the other runs stand in their places.
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.places < b.places; });
    for (Step& step : steps) step.start();
    std::vector<std::int64_t> rows = unionOf(steps[0]);
    for (std::size_t s = 1; s < steps.size() && !rows.empty(); ++s) {
        const std::vector<std::int64_t> more = unionOf(steps[s]);
        std::vector<std::int64_t> both;
        std::set_intersection(rows.begin(), rows.end(), more.begin(), more.end(),
                              std::back_inserter(both));
        rows = std::move(both);
    }

    std::vector<std::int64_t> found;
    std::vector<std::uint32_t> places;
    std::vector<std::uint32_t> starts;
    for (const std::int64_t row : rows) {
        // Where the phrase would start, from the first step; then kept where each next step
        // has its run in its place.
        placesIn(steps[0], row, places);
        starts.clear();
        for (const std::uint32_t p : places) {
            if (p >= steps[0].offset) starts.push_back(p - std::uint32_t(steps[0].offset));
        }
        for (std::size_t s = 1; s < steps.size() && !starts.empty(); ++s) {
            placesIn(steps[s], row, places);
            const std::uint64_t offset = steps[s].offset;
            starts.erase(std::remove_if(starts.begin(), starts.end(),
                                        [&](std::uint32_t start) {
                                            return !std::binary_search(
                                                places.begin(), places.end(),
                                                std::uint64_t(start) + offset);
                                        }),
                         starts.end());
        }
        if (!starts.empty()) found.push_back(row);
    }
    return found;
}

}  // namespace zarvel::db
