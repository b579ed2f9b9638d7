#include "app/db/search_index/word_lists.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "app/core/failure.h"
#include "app/db/cache_file.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/search_index/index_words.h"
#include "app/db/search_index/row_list.h"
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
// Rows so few that the places of each step decide faster than the rows of all of them.
constexpr std::size_t kFewRows = 64;

[[noreturn]] void damaged(const char* what) {
    throw DamagedDatabase(std::string("the search index's word lists are damaged: ") + what);
}

// The numbers of the runs of a chunk that hold `run`, ending with it when `atEnd`, beginning
// with it when `atStart`; `run` holds no zero byte.
void fitIn(const std::string& runs, std::int64_t first, std::string_view run, bool atEnd,
           bool atStart, std::vector<std::int64_t>& out) {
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

// The rows of a run of the text.
std::string rowListOf(sqlite3_stmt* stmt, std::int64_t run) {
    sqlite3_bind_int64(stmt, 1, run);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) damaged("a run has no rows");
    check(rc, sqlite3_db_handle(stmt), kReadFailure);
    std::string list(blobAt(stmt, 0));
    sqlite3_reset(stmt);
    return list;
}

// The places of one run of the text in some of the rows a search still holds, kept for the
// steps of a phrase that repeat the run: the rows, ascending, and the places of each from
// offsets[k] to offsets[k + 1].
struct PlacesInRows {
    std::vector<std::int64_t> rows;
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint32_t> places;
};

// One run of the text read in rising rows: its next row, and its places there. Read from the
// index, its list of rows and its places once through; or from what such a read kept.
class RunCursor {
public:
    RunCursor(sqlite3* db, sqlite3_stmt* rowsQuery, std::int64_t run)
        : list_(std::make_unique<const std::string>(rowListOf(rowsQuery, run))),
          listed_(*list_),
          places_(std::make_unique<PlaceReader>(db, run)) {
        done_ = !listed_.next(row_);
    }
    explicit RunCursor(const PlacesInRows& kept) : kept_(&kept) {
        done_ = kept.rows.empty();
        if (!done_) row_ = kept.rows[0];
    }

    bool done() const { return done_; }
    std::int64_t row() const { return row_; }

    // The places in its next row added to `out`, or stepped over; on to the row after.
    void read(std::vector<std::uint32_t>& out) { step(&out); }
    void skip() { step(nullptr); }

private:
    void step(std::vector<std::uint32_t>* out) {
        if (kept_ != nullptr) {
            if (out != nullptr) {
                out->insert(out->end(), kept_->places.begin() + kept_->offsets[at_],
                            kept_->places.begin() + kept_->offsets[at_ + 1]);
            }
            done_ = ++at_ >= kept_->rows.size();
            if (!done_) row_ = kept_->rows[at_];
            return;
        }
        if (out != nullptr) {
            places_->read(*out);
        } else {
            places_->skip();
        }
        done_ = !listed_.next(row_);
    }

    // Where a cursor moves, the list it reads stays.
    std::unique_ptr<const std::string> list_;
    RowListReader listed_{{}};
    std::unique_ptr<PlaceReader> places_;
    const PlacesInRows* kept_ = nullptr;
    std::size_t at_ = 0;
    std::int64_t row_ = 0;
    bool done_ = true;
};

// What a run of the text read through holds in `rows`, ascending: kept for the steps after.
PlacesInRows keptPlaces(RunCursor cursor, const std::vector<std::int64_t>& rows) {
    PlacesInRows out;
    for (const std::int64_t row : rows) {
        while (!cursor.done() && cursor.row() < row) cursor.skip();
        if (cursor.done()) break;
        if (cursor.row() != row) continue;
        out.rows.push_back(row);
        cursor.read(out.places);
        out.offsets.push_back(std::uint32_t(out.places.size()));
    }
    return out;
}

// The runs of the text of one step, read together in rising rows: in each row, the places of
// those that hold it. The cursors by their next row, the first on top: a row is looked for only
// in those that hold it, however many there are.
class StepCursors {
public:
    explicit StepCursors(std::vector<RunCursor> cursors) : cursors_(std::move(cursors)) {
        for (std::size_t k = 0; k < cursors_.size(); ++k) {
            if (!cursors_[k].done()) queue_.emplace_back(cursors_[k].row(), k);
        }
        std::make_heap(queue_.begin(), queue_.end(), std::greater<>());
    }

    // The places in `row`, sorted, in `out`; rows before it stepped over. Rows come rising.
    void placesIn(std::int64_t row, std::vector<std::uint32_t>& out) {
        out.clear();
        std::size_t read = 0;
        while (!queue_.empty() && queue_.front().first <= row) {
            std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
            const std::size_t k = queue_.back().second;
            queue_.pop_back();
            RunCursor& c = cursors_[k];
            while (!c.done() && c.row() < row) c.skip();
            if (!c.done() && c.row() == row) {
                c.read(out);
                ++read;
            }
            if (!c.done()) {
                queue_.emplace_back(c.row(), k);
                std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
            }
        }
        if (read > 1) std::sort(out.begin(), out.end());  // each run's own are in order
    }

private:
    std::vector<RunCursor> cursors_;
    std::vector<std::pair<std::int64_t, std::size_t>> queue_;
};

}  // namespace

// Opened at once, so that the file stays the one attached beside it even when a newer index
// is renamed into its place, or the cache is cleaned, while the reader runs.
WordLists::WordLists(std::filesystem::path indexFile, text::SearchFolding folding)
    : file_(std::move(indexFile)),
      folding_(folding),
      db_(openCacheFile(file_, SQLITE_OPEN_NOMUTEX)) {
    // The lists are read once each, in order: a large cache would only keep what was read, on
    // every connection of a server.
    execute(db_.get(), "PRAGMA cache_size=-256");
}

WordLists::~WordLists() = default;

void WordLists::load() {
    Statement chunks = prepare(
        db_.get(), "SELECT first, words FROM " + std::string(kWordsTable) + " ORDER BY chunk");
    std::vector<Chunk> read;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(chunks.get())) == SQLITE_ROW) {
        Chunk c{sqlite3_column_int64(chunks.get(), 0), std::string(blobAt(chunks.get(), 1))};
        if (c.runs.empty() || c.runs.back() != '\0') damaged("a chunk of runs is cut short");
        read.push_back(std::move(c));
    }
    check(rc, db_.get(), kReadFailure);
    chunks_ = std::move(read);
    loaded_ = true;
}

WordLists::Fit WordLists::fitOfRun(std::size_t i, std::size_t runs) {
    if (runs == 1) return Fit::Inside;
    return i == 0 ? Fit::Ends : i + 1 == runs ? Fit::Begins : Fit::Whole;
}

std::vector<std::int64_t> WordLists::runsFitting(std::string_view run, Fit fit) const {
    std::vector<std::int64_t> ids;
    if (fit != Fit::Whole) {
        const bool atEnd = fit == Fit::Ends;
        const bool atStart = fit == Fit::Begins;
        for (const Chunk& c : chunks_) fitIn(c.runs, c.first, run, atEnd, atStart, ids);
        return ids;
    }
    // The runs are sorted: a whole one can only be in the last chunk that begins at or before it.
    const auto after = std::upper_bound(
        chunks_.begin(), chunks_.end(), run, [](std::string_view r, const Chunk& c) {
            return r < std::string_view(c.runs.data(), c.runs.find('\0'));
        });
    if (after != chunks_.begin()) {
        const Chunk& c = *std::prev(after);
        fitIn(c.runs, c.first, run, true, true, ids);
    }
    return ids;
}

bool WordLists::beginsARun(std::string_view start) const {
    // The runs are sorted: the first at or after `start` begins with it, if any does.
    auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), start,
                                  [](std::string_view r, const Chunk& c) {
                                      return r < std::string_view(c.runs.data(), c.runs.find('\0'));
                                  });
    if (chunk != chunks_.begin()) --chunk;
    for (; chunk != chunks_.end(); ++chunk) {
        const std::string_view runs = chunk->runs;
        for (std::size_t at = 0; at < runs.size();) {
            const std::size_t end = runs.find('\0', at);
            const std::string_view run = runs.substr(at, end - at);
            if (run >= start) return run.substr(0, start.size()) == start;
            at = end + 1;
        }
    }
    return false;
}

const std::vector<std::int64_t>& WordLists::fitting(const Run& run, Fit fit) {
    auto found = fits_.find({run, fit});
    if (found != fits_.end()) return found->second;
    std::vector<std::int64_t> ids;
    for (const std::string& form : run) {
        const std::vector<std::int64_t> more = runsFitting(form, fit);
        ids.insert(ids.end(), more.begin(), more.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return fits_.emplace(std::make_pair(run, fit), std::move(ids)).first->second;
}

std::uint64_t WordLists::placesBytes(const std::vector<std::int64_t>& ids) {
    std::uint64_t bytes = 0;
    Statement sizeOf;
    for (const std::int64_t id : ids) {
        auto size = sizes_.find(id);
        if (size == sizes_.end()) {
            if (sizeOf == nullptr) {
                sizeOf = prepare(db_.get(), "SELECT length(places) FROM " +
                                                std::string(kWordPlacesTable) + " WHERE word = ?");
            }
            sqlite3_bind_int64(sizeOf.get(), 1, id);
            const int rc = sqlite3_step(sizeOf.get());
            if (rc == SQLITE_DONE) damaged("a run has no places");
            check(rc, db_.get(), kReadFailure);
            size = sizes_.emplace(id, std::uint64_t(sqlite3_column_int64(sizeOf.get(), 0))).first;
            sqlite3_reset(sizeOf.get());
        }
        bytes += size->second;
    }
    return bytes;
}

namespace {

// The ways a phrase may lie in the text: how many are tried, and how long a word that gaps
// join may grow, before the trigrams answer instead.
constexpr std::size_t kMaxWays = 32;
constexpr std::size_t kMaxJoined = 16;

// Every form of a run of punctuation with up to `gap` spaces before or after it.
std::vector<std::string> withSpaces(const std::vector<std::string>& forms, int gap, bool before) {
    std::vector<std::string> out;
    for (const std::string& f : forms) {
        for (int k = 0; k <= gap; ++k)
            out.push_back(before ? std::string(std::size_t(k), ' ') + f
                                 : f + std::string(std::size_t(k), ' '));
    }
    return out;
}

}  // namespace

const WordLists::Ways& WordLists::waysOf(std::string_view phrase) {
    const text::PhrasePattern pattern = text::phrasePattern(phrase);
    std::string key;
    for (std::size_t i = 0; i < pattern.pieces.size(); ++i) {
        if (i > 0) key += std::string(1, '\0') + std::to_string(pattern.gaps[i - 1]) + '\0';
        key += pattern.pieces[i];
    }
    if (ways_ && ways_->key == key) return *ways_;
    ways_.reset();
    fits_.clear();
    sizes_.clear();
    if (!loaded_) load();
    Ways ways;
    ways.key = key;
    // A phrase of nothing is in every row, which the lists do not list.
    ways.declined = pattern.pieces.empty();
    for (const std::string& piece : pattern.pieces) {
        if (!wordListsAnswer(piece)) ways.declined = true;
    }
    if (ways.declined) {
        ways_ = std::move(ways);
        return *ways_;
    }

    // The phrase's runs, and at each boundary between two of them the gap that may join them
    // (0 where none does): a gap beside punctuation only widens the punctuation.
    struct Token {
        bool word;
        Run forms;
    };
    std::vector<Token> tokens;
    std::vector<int> joins;
    for (std::size_t i = 0; i < pattern.pieces.size(); ++i) {
        bool first = true;
        for (const std::string_view r : runsOf(pattern.pieces[i])) {
            Token t{isWordByte(static_cast<unsigned char>(r[0])), {std::string(r)}};
            int join = 0;
            if (first && i > 0) {
                const int gap = pattern.gaps[i - 1];
                Token& last = tokens.back();
                if (last.word && t.word) {
                    join = gap;
                } else if (!last.word && t.word) {
                    last.forms = withSpaces(last.forms, gap, false);
                } else if (last.word) {
                    t.forms = withSpaces(t.forms, gap, true);
                } else {
                    // Two runs of punctuation with the gap between them are one run.
                    Run merged;
                    for (const std::string& a : withSpaces(last.forms, gap, false))
                        for (const std::string& b : t.forms) merged.push_back(a + b);
                    last.forms = std::move(merged);
                    first = false;
                    continue;
                }
            }
            first = false;
            if (!tokens.empty()) joins.push_back(join);
            tokens.push_back(std::move(t));
        }
    }

    // The ways, each a choice at every join, tried depth first: a way is left as soon as one
    // of its runs that nothing more can change fits no run of the text. Pending choices wait
    // on a stack, so that a long phrase takes no deep recursion.
    bool tooMany = false;
    const auto fits = [&](const Run& run, std::size_t at, bool last, std::size_t count) {
        const Fit fit =
            last ? (count == 1 ? Fit::Inside : Fit::Begins) : (at == 0 ? Fit::Ends : Fit::Whole);
        const std::vector<std::int64_t>& ids = fitting(run, fit);
        if (fit != Fit::Inside && ids.size() > kMaxRunsPerEnd) tooMany = true;
        return !ids.empty();
    };
    struct Pending {
        std::size_t boundary;
        std::size_t size;  // of the way so far, its last run the joined one
        Run joined;
        std::size_t joinedCount;
    };
    std::vector<Pending> pending;
    std::vector<Run> way = {tokens[0].forms};
    std::size_t joinedCount = 1;  // words in the way's last run
    std::size_t boundary = 0;
    std::vector<Runs> found;
    for (;;) {
        bool alive = true;
        if (boundary == joins.size()) {
            if (fits(way.back(), way.size() - 1, true, way.size())) found.push_back(way);
            alive = false;
        } else {
            const Run& next = tokens[boundary + 1].forms;
            // Joined, the word goes on only while a run of the text may still hold it.
            if (joins[boundary] > 0) {
                std::string joined = way.back()[0] + next[0];
                if (way.size() == 1 ? !fitting({joined}, Fit::Inside).empty()
                                    : beginsARun(joined)) {
                    if (joinedCount == kMaxJoined) tooMany = true;
                    pending.push_back(
                        {boundary + 1, way.size(), {std::move(joined)}, joinedCount + 1});
                }
            }
            alive = fits(way.back(), way.size() - 1, false, way.size());
        }
        if (alive && boundary < joins.size()) {
            const Run& next = tokens[boundary + 1].forms;
            if (joins[boundary] > 0) {
                way.push_back(withSpaces({""}, joins[boundary], false));
                way.back().erase(way.back().begin());  // one space at least
                alive = fits(way.back(), way.size() - 1, false, way.size());
            }
            way.push_back(next);
            joinedCount = 1;
            ++boundary;
        }
        if (tooMany || found.size() > kMaxWays) {
            ways.declined = true;
            break;
        }
        if (alive) continue;
        if (pending.empty()) break;
        Pending p = std::move(pending.back());
        pending.pop_back();
        way.resize(p.size);
        way.back() = std::move(p.joined);
        joinedCount = p.joinedCount;
        boundary = p.boundary;
    }
    if (!ways.declined) {
        for (const Runs& runs : found) ways.plans.push_back(planOf(runs));
    }
    ways_ = std::move(ways);
    return *ways_;
}

WordLists::Plan WordLists::planOf(const Runs& runs) {
    Plan p;
    // A long phrase repeats its runs (a space between each two words): each is looked up once.
    std::map<std::pair<Run, Fit>, std::size_t> seen;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Fit fit = fitOfRun(i, runs.size());
        Plan::Step step;
        step.offset = i;
        const auto found = seen.find({runs[i], fit});
        if (found != seen.end()) {
            step.ids = p.steps[found->second].ids;
            step.places = p.steps[found->second].places;
            step.first = found->second;
        } else {
            step.ids = fitting(runs[i], fit);
            step.first = p.steps.size();
            seen.emplace(std::make_pair(runs[i], fit), step.first);
            if (fit != Fit::Inside) step.places = placesBytes(step.ids);
        }
        p.steps.push_back(std::move(step));
    }
    return p;
}

std::vector<const WordLists::Plan::Step*> WordLists::byPlaces(const Plan& p) {
    std::vector<const Plan::Step*> steps;
    for (const Plan::Step& step : p.steps) steps.push_back(&step);
    std::stable_sort(steps.begin(), steps.end(), [](const Plan::Step* a, const Plan::Step* b) {
        return a->places < b->places;
    });
    return steps;
}

bool WordLists::answers(std::string_view phrase) {
    if (folding_ == text::SearchFolding::Letters) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    const Ways& ways = waysOf(phrase);
    if (ways.declined) return false;
    // The two steps of each way with the fewest places are read in every row that holds them
    // all; the others only where those stand in their places, few rows.
    std::uint64_t read = 0;
    for (const Plan& p : ways.plans) {
        if (p.steps.size() < 2) continue;
        const std::vector<const Plan::Step*> order = byPlaces(p);
        for (const Plan::Step* step : {order[0], order[1]}) {
            if (step->places > kMaxPlacesRead - read) return false;
            read += step->places;
        }
    }
    return true;
}

WordLists::Rows WordLists::rowsHolding(std::string_view phrase) {
    if (folding_ == text::SearchFolding::Letters)
        throw Failure("The word lists cannot answer this phrase");
    const std::lock_guard<std::mutex> lock(mutex_);
    const Ways& ways = waysOf(phrase);
    if (lastPhrase_ && *lastPhrase_ == ways.key) return lastRows_;
    if (ways.declined) throw Failure("The word lists cannot answer this phrase");
    lastPhrase_.reset();
    std::vector<std::vector<std::int64_t>> each;
    for (const Plan& p : ways.plans) each.push_back(find(p));
    lastRows_ = std::make_shared<const std::vector<std::int64_t>>(
        each.size() == 1 ? std::move(each[0]) : unionOfRows(each));
    lastPhrase_ = ways.key;
    return lastRows_;
}

void WordLists::releaseMemory() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ways_.reset();
    fits_.clear();
    sizes_.clear();
    lastPhrase_.reset();
    lastRows_.reset();
    sqlite3_db_release_memory(db_.get());
}

std::vector<std::int64_t> WordLists::find(const Plan& p) {
    sqlite3* db = db_.get();
    Statement rowsQuery =
        prepare(db, "SELECT rows FROM " + std::string(kWordRowsTable) + " WHERE word = ?");

    // The rows that hold any of these runs of the text.
    const auto rowsOfRuns = [&](const std::vector<std::int64_t>& ids) {
        std::vector<std::vector<std::int64_t>> lists;
        for (const std::int64_t id : ids)
            lists.push_back(decodeRowList(rowListOf(rowsQuery.get(), id)));
        return unionOfRows(lists);
    };

    // One run: the rows of every run of the text that holds it.
    if (p.steps.size() == 1) return rowsOfRuns(p.steps[0].ids);

    // Several: the rows where the runs stand one after the other. Each step (a run of the
    // way) is taken in the order of its places, the fewest first, and each run of the text
    // is read once, however often the way holds it: the work and the memory grow with the
    // phrase as it is, not with the square of it.
    const std::vector<const Plan::Step*> steps = byPlaces(p);

    // The rows that hold a run of every step; once few are left, the places alone decide.
    std::vector<std::int64_t> rows = rowsOfRuns(steps[0]->ids);
    std::vector<bool> intersected(p.steps.size(), false);
    intersected[steps[0]->first] = true;
    for (std::size_t s = 1; s < steps.size() && rows.size() > kFewRows; ++s) {
        if (intersected[steps[s]->first]) continue;
        intersected[steps[s]->first] = true;
        const std::vector<std::int64_t> more = rowsOfRuns(steps[s]->ids);
        std::vector<std::int64_t> both;
        std::set_intersection(rows.begin(), rows.end(), more.begin(), more.end(),
                              std::back_inserter(both));
        rows = std::move(both);
    }
    if (rows.empty()) return {};

    // Where the phrase may start in each row, from the first step; then kept where each next
    // step has its run in its place, each step reading its runs' places in the rows still
    // left. A run of the text that several steps need is read once, its places in those rows
    // kept for the others.
    std::map<std::int64_t, int> uses;
    for (const Plan::Step& step : p.steps) {
        for (const std::int64_t id : step.ids) ++uses[id];
    }
    std::map<std::int64_t, PlacesInRows> kept;
    std::vector<std::int64_t> live = rows;
    std::vector<std::vector<std::uint32_t>> starts(rows.size());
    std::vector<std::size_t> at(rows.size());  // of each live row in `rows`
    for (std::size_t k = 0; k < rows.size(); ++k) at[k] = k;
    std::vector<std::uint32_t> places;
    for (std::size_t s = 0; s < steps.size() && !live.empty(); ++s) {
        const Plan::Step& step = *steps[s];
        std::vector<RunCursor> cursors;
        for (const std::int64_t id : step.ids) {
            if (uses[id] < 2) {
                cursors.emplace_back(db, rowsQuery.get(), id);
                continue;
            }
            auto found = kept.find(id);
            if (found == kept.end()) {
                found =
                    kept.emplace(id, keptPlaces(RunCursor(db, rowsQuery.get(), id), live)).first;
            }
            cursors.emplace_back(found->second);
        }
        StepCursors runsOfStep(std::move(cursors));
        std::vector<std::int64_t> stillLive;
        std::vector<std::size_t> stillAt;
        for (std::size_t i = 0; i < live.size(); ++i) {
            runsOfStep.placesIn(live[i], places);
            std::vector<std::uint32_t>& begin = starts[at[i]];
            if (s == 0) {
                for (const std::uint32_t pl : places) {
                    if (pl >= step.offset) begin.push_back(pl - std::uint32_t(step.offset));
                }
            } else {
                begin.erase(std::remove_if(begin.begin(), begin.end(),
                                           [&](std::uint32_t start) {
                                               return !std::binary_search(
                                                   places.begin(), places.end(),
                                                   std::uint64_t(start) + step.offset);
                                           }),
                            begin.end());
            }
            if (!begin.empty()) {
                stillLive.push_back(live[i]);
                stillAt.push_back(at[i]);
            }
        }
        live = std::move(stillLive);
        at = std::move(stillAt);
    }
    return live;
}

}  // namespace zarvel::db
