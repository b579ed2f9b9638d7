#include "app/db/search_index/title_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/core/failure.h"
#include "app/core/persian_fold.h"
#include "app/core/text_rules.h"
#include "app/db/cache_file.h"
#include "app/db/search_index/index_tables.h"

namespace zarvel::db {

namespace {

constexpr std::size_t kChunkTitles = 4096;
constexpr std::string_view kWriteFailure = "Cannot write the search index";
constexpr std::string_view kReadFailure = "Cannot read the search index's titles";
// Matches between two looks at the clock.
constexpr std::size_t kClockStep = 256;

[[noreturn]] void damaged(const char* what) {
    throw DamagedDatabase(std::string("the search index's titles are damaged: ") + what);
}

template <class T>
void appendRaw(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <class T>
T rawAt(std::string_view s, std::size_t i) {
    T v;
    std::memcpy(&v, s.data() + i * sizeof(T), sizeof(T));
    return v;
}

// A phrase as folded pieces with the most spaces each gap between two takes, matched on
// folded text: a gap takes the spaces greedily, since a piece never begins with one.
struct FoldedPattern {
    std::vector<std::string> pieces;
    std::vector<int> gaps;
};

FoldedPattern foldedPattern(std::string_view phrase, text::SearchFolding folding) {
    if (folding == text::SearchFolding::Letters) {
        std::string needle = text::foldForSearch(phrase);
        if (needle.empty()) return {};
        return {{std::move(needle)}, {}};
    }
    text::PhrasePattern p = text::phrasePattern(phrase);
    return {std::move(p.pieces), std::move(p.gaps)};
}

// Whether the pieces after the first follow it, from `pos` on.
bool restFollows(std::string_view text, std::size_t pos, const FoldedPattern& p) {
    for (std::size_t i = 1; i < p.pieces.size(); ++i) {
        for (int k = 0; k < p.gaps[i - 1] && pos < text.size() && text[pos] == ' '; ++k) ++pos;
        const std::string& piece = p.pieces[i];
        if (text.size() - pos < piece.size() ||
            std::memcmp(text.data() + pos, piece.data(), piece.size()) != 0) {
            return false;
        }
        pos += piece.size();
    }
    return true;
}

}  // namespace

void TitleListBuilder::add(std::int64_t rowid, std::string_view title) {
    rows.push_back(rowid);
    text.append(title);
    ends.push_back(static_cast<std::uint32_t>(text.size()));
}

void writeTitleList(sqlite3* db, const std::vector<const TitleListBuilder*>& workers) {
    execute(db, "CREATE TABLE " + std::string(kTitlesTable) +
                    " (chunk INTEGER PRIMARY KEY, rows BLOB NOT NULL, ends BLOB NOT NULL,"
                    " titles BLOB NOT NULL)");
    Statement add =
        prepare(db, "INSERT INTO " + std::string(kTitlesTable) + " VALUES (?, ?, ?, ?)");
    std::int64_t chunk = 0;
    std::string rows, ends, titles;
    const auto flush = [&] {
        if (rows.empty()) return;
        sqlite3_bind_int64(add.get(), 1, chunk++);
        sqlite3_bind_blob64(add.get(), 2, rows.data(), rows.size(), SQLITE_STATIC);
        sqlite3_bind_blob64(add.get(), 3, ends.data(), ends.size(), SQLITE_STATIC);
        sqlite3_bind_blob64(add.get(), 4, titles.data(), titles.size(), SQLITE_STATIC);
        stepAndReset(add.get(), db, kWriteFailure);
        rows.clear();
        ends.clear();
        titles.clear();
    };
    // Each worker's titles are in rowid order: merged, the smallest next row first.
    std::vector<std::size_t> next(workers.size(), 0);
    std::size_t inChunk = 0;
    for (;;) {
        std::size_t which = workers.size();
        for (std::size_t w = 0; w < workers.size(); ++w) {
            if (next[w] == workers[w]->rows.size()) continue;
            if (which == workers.size() ||
                workers[w]->rows[next[w]] < workers[which]->rows[next[which]]) {
                which = w;
            }
        }
        if (which == workers.size()) break;
        const TitleListBuilder& b = *workers[which];
        const std::size_t i = next[which]++;
        const std::size_t begin = i == 0 ? 0 : b.ends[i - 1];
        appendRaw<std::int64_t>(rows, b.rows[i]);
        titles.append(b.text, begin, b.ends[i] - begin);
        appendRaw<std::uint32_t>(ends, static_cast<std::uint32_t>(titles.size()));
        if (++inChunk == kChunkTitles) {
            flush();
            inChunk = 0;
        }
    }
    flush();
}

// Opened at once, so that the file stays the one it was even when a newer index is renamed
// into its place while the reader runs.
TitleList::TitleList(std::filesystem::path indexFile, text::SearchFolding folding)
    : file_(std::move(indexFile)), folding_(folding), db_(openCacheFile(file_)) {}

TitleList::~TitleList() = default;

void TitleList::load() const {
    std::call_once(loaded_, [this] {
        Statement chunks = prepare(db_.get(), "SELECT rows, ends, titles FROM " +
                                                  std::string(kTitlesTable) + " ORDER BY chunk");
        int rc = SQLITE_OK;
        std::string title;
        while ((rc = sqlite3_step(chunks.get())) == SQLITE_ROW) {
            const std::string_view rows = blobAt(chunks.get(), 0);
            const std::string_view ends = blobAt(chunks.get(), 1);
            const std::string_view titles = blobAt(chunks.get(), 2);
            const std::size_t n = rows.size() / sizeof(std::int64_t);
            if (rows.size() % sizeof(std::int64_t) != 0 || ends.size() != n * sizeof(std::uint32_t))
                damaged("a chunk's rows and titles do not agree");
            std::size_t begin = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t end = rawAt<std::uint32_t>(ends, i);
                if (end < begin || end > titles.size()) damaged("a title ends out of its chunk");
                title.assign(titles.substr(begin, end - begin));
                begin = end;
                if (folding_ == text::SearchFolding::Full) {
                    text::foldTextInPlace(title);
                } else {
                    text::foldForSearchInPlace(title);
                }
                std::replace(title.begin(), title.end(), '\0', ' ');
                const std::size_t lead = std::min(title.find_first_not_of(' '), title.size());
                rows_.push_back(rawAt<std::int64_t>(rows, i));
                starts_.push_back(text_.size());
                text_.append(title, lead);
                text_ += '\0';
            }
        }
        check(rc, db_.get(), kReadFailure);
        db_.reset();
    });
}

std::size_t TitleList::size() const {
    load();
    return rows_.size();
}

std::optional<std::vector<std::int64_t>> TitleList::holding(
    std::string_view phrase, std::size_t limit, std::chrono::milliseconds budget) const {
    load();
    const auto until = std::chrono::steady_clock::now() + budget;
    std::vector<std::int64_t> found;
    const FoldedPattern p = foldedPattern(text::trim(phrase), folding_);
    // No title holds a zero byte; a phrase of nothing is no suggestion.
    if (p.pieces.empty() || phrase.find('\0') != std::string_view::npos || limit == 0) return found;

    std::vector<std::size_t> starting;
    std::vector<std::size_t> holding;
    const std::string_view text(text_);
    const std::string& first = p.pieces.front();
    std::size_t pos = 0;
    std::size_t hits = 0;
    while (starting.size() < limit && pos < text.size()) {
        const void* at = memmem(text.data() + pos, text.size() - pos, first.data(), first.size());
        if (at == nullptr) break;
        const auto hit = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
        if (++hits % kClockStep == 0 && std::chrono::steady_clock::now() > until)
            return std::nullopt;
        if (!restFollows(text, hit + first.size(), p)) {
            pos = hit + 1;
            continue;
        }
        const auto title = static_cast<std::size_t>(
            std::upper_bound(starts_.begin(), starts_.end(), hit) - starts_.begin() - 1);
        if (hit == starts_[title]) {
            starting.push_back(title);
        } else if (holding.size() < limit) {
            holding.push_back(title);
        }
        pos = title + 1 < starts_.size() ? starts_[title + 1] : text.size();
    }
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    for (const std::size_t t : starting) found.push_back(rows_[t]);
    for (std::size_t i = 0; i < holding.size() && found.size() < limit; ++i)
        found.push_back(rows_[holding[i]]);
    return found;
}

}  // namespace zarvel::db
