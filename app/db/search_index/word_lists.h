#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/sqlite_handle.h"

namespace zarvel::db {

// The rows that hold a phrase, found with the index's word lists (see index_words.h) without
// reading any text: of the index's parts only, so without the odd rows. On a read-only
// connection of its own to the index file; the list of runs is read at the first use and kept, and
// the rows of the last phrase asked for, which a search asks twice (its rows, then their count).
class WordLists {
public:
    explicit WordLists(std::filesystem::path indexFile);
    ~WordLists();
    WordLists(const WordLists&) = delete;
    WordLists& operator=(const WordLists&) = delete;

    // Whether the lists answer the phrase, and sooner than the trigrams would: not when its
    // first or last run ends or begins too many runs of the text (one letter, say), or when
    // its runs are all so common that their places outweigh the text.
    bool answers(std::string_view phrase);

    // The rows that hold the phrase, in rowid order; one the lists do not answer fails. Shared,
    // so that a query still reading them keeps them while another phrase is asked for.
    using Rows = std::shared_ptr<const std::vector<std::int64_t>>;
    Rows rowsHolding(std::string_view phrase);

    // Lets go of the last phrase's plan and rows and of the pages its connection keeps: for a
    // connection that rests. The list of runs stays.
    void releaseMemory();

private:
    // How a phrase of several runs is found: for each of its runs in order, the runs of the
    // text it may be and the bytes of their places; a run repeated in the phrase is looked up
    // once. Nothing when the phrase has one run.
    struct Plan {
        struct Step {
            std::size_t offset = 0;  // runs after the phrase's first
            std::vector<std::int64_t> ids;
            std::uint64_t places = 0;
            std::size_t first = 0;  // the first step that is the same run of the phrase
        };
        std::string needle;
        std::vector<Step> steps;
        bool nowhere = false;      // a run is in no run of the text
        bool tooManyRuns = false;  // a run ends or begins too many runs of the text
    };

    // Where a run of the phrase may sit in a run of the text.
    enum class Fit { Inside, Ends, Begins, Whole };
    // For run `i` of a phrase of several: the first ends a run of the text, the last begins
    // one, the others are whole runs.
    static Fit fitOfRun(std::size_t i, std::size_t runs);

    // The steps of a plan, the fewest places first.
    static std::vector<const Plan::Step*> byPlaces(const Plan& p);

    void load();
    std::vector<std::int64_t> runsFitting(std::string_view run, Fit fit) const;
    // The plan of a folded phrase; the last one is kept, for its rows asked for next.
    const Plan& plan(const std::string& needle);
    std::vector<std::int64_t> find(const std::string& needle);

    struct Chunk {
        std::int64_t first = 0;  // the number of its first run
        std::string runs;        // each ended by a zero byte
    };
    std::filesystem::path file_;
    std::mutex mutex_;
    SqliteHandle db_;
    bool loaded_ = false;
    std::vector<Chunk> chunks_;
    std::optional<Plan> plan_;
    std::optional<std::string> lastPhrase_;  // folded
    Rows lastRows_;
};

}  // namespace zarvel::db
