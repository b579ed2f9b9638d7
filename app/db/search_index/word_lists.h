#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/search_rule.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

// The rows that hold a phrase, found with the index's word lists (see index_words.h) without
// reading any text: of the index's parts only, so without the odd rows. On a read-only
// connection of its own to the index file; the list of runs is read at the first use and kept, and
// the rows of the last phrase asked for, which a search asks twice (its rows, then their count).
class WordLists {
public:
    // Under the letters rule the lists answer no phrase: they hold the text folded by the full
    // rule, which the trigrams and a test of each row answer for the letters rule.
    WordLists(std::filesystem::path indexFile, text::SearchFolding folding);
    ~WordLists();
    WordLists(const WordLists&) = delete;
    WordLists& operator=(const WordLists&) = delete;

    // Whether the lists answer the phrase, and sooner than the trigrams would: not when its
    // first or last run ends or begins too many runs of the text (one letter, say), when its
    // runs are all so common that their places outweigh the text, or when its gaps give too
    // many ways to try.
    bool answers(std::string_view phrase);

    // The rows that hold the phrase, in rowid order; one the lists do not answer fails. Shared,
    // so that a query still reading them keeps them while another phrase is asked for.
    using Rows = std::shared_ptr<const std::vector<std::int64_t>>;
    Rows rowsHolding(std::string_view phrase);

    // Lets go of the last phrase's plan and rows and of the pages its connection keeps: for a
    // connection that rests. The list of runs stays.
    void releaseMemory();

private:
    // Where a run of the phrase may sit in a run of the text.
    enum class Fit { Inside, Ends, Begins, Whole };
    // For run `i` of `runs`: the only one lies inside a run of the text; of several the first
    // ends a run of the text, the last begins one, the others are whole runs.
    static Fit fitOfRun(std::size_t i, std::size_t runs);

    // A run of one way the phrase may lie in the text: the forms it may take there (the
    // punctuation beside a gap of the phrase, with the gap's spaces or without).
    using Run = std::vector<std::string>;
    using Runs = std::vector<Run>;

    // How one way of the phrase is found: for each of its runs in order, the runs of the text
    // it may be and the bytes of their places; a run repeated in it is looked up once.
    struct Plan {
        struct Step {
            std::size_t offset = 0;  // runs after the way's first
            std::vector<std::int64_t> ids;
            std::uint64_t places = 0;
            std::size_t first = 0;  // the first step that is the same run of the way
        };
        std::vector<Step> steps;  // one, Inside, for a way of one run
    };
    // Every way a phrase may lie in the text that a run of the text fits each run of; the last
    // phrase's kept, for its rows asked for next.
    struct Ways {
        std::string key;  // the phrase's folded pieces and gaps
        std::vector<Plan> plans;
        bool declined = false;  // too many ways, or runs that fit too many runs of the text
    };

    void load();
    std::vector<std::int64_t> runsFitting(std::string_view run, Fit fit) const;
    // Whether a run of the text begins with `start`.
    bool beginsARun(std::string_view start) const;
    // The runs of the text that fit a run of the phrase, looked up once for each phrase.
    const std::vector<std::int64_t>& fitting(const Run& run, Fit fit);
    std::uint64_t placesBytes(const std::vector<std::int64_t>& ids);
    // The ways of a phrase, from the runs of its pieces and the choice at each gap between two
    // words: one run of both, or a run of spaces between them.
    const Ways& waysOf(std::string_view phrase);
    Plan planOf(const Runs& runs);
    // The steps of a plan, the fewest places first.
    static std::vector<const Plan::Step*> byPlaces(const Plan& p);
    std::vector<std::int64_t> find(const Plan& p);

    struct Chunk {
        std::int64_t first = 0;  // the number of its first run
        std::string runs;        // each ended by a zero byte
    };
    std::filesystem::path file_;
    text::SearchFolding folding_;
    std::mutex mutex_;
    SqliteHandle db_;
    bool loaded_ = false;
    std::vector<Chunk> chunks_;
    std::optional<Ways> ways_;
    // Of the phrase being planned: the runs of the text each run of it fits, and their places.
    std::map<std::pair<Run, Fit>, std::vector<std::int64_t>> fits_;
    std::map<std::int64_t, std::uint64_t> sizes_;
    std::optional<std::string> lastPhrase_;  // the key of its ways
    Rows lastRows_;
};

}  // namespace zarvel::db
