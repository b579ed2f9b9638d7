#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/db/search_index/index_part_plan.h"
#include "app/db/search_index/index_words.h"
#include "app/db/search_index/search_columns.h"
#include "app/db/search_index/title_list.h"

namespace zarvel::db {

// One worker of an index build: the FTS5 tables of its parts, in a file of its own.
struct IndexWorker {
    std::vector<std::size_t> parts;  // of the plan
    bool listsUnplaced = false;      // also lists the rows that fit in no part
    std::filesystem::path file;
    std::vector<std::int64_t> oddRows;  // found by the worker, for the odd-row table
    WordRowsBuilder words;              // of the rows it writes, until they fill their share
    std::size_t wordBytes = 0;          // that share of memory
    std::filesystem::path wordFile;     // where they go then
    std::vector<WordSegments::Segment> wordSegments;  // written there
    TitleListBuilder titles;                          // of every row it sees to, odd ones too
};

// Runs a worker. It reads every row but folds and writes only those of its parts; rows whose
// text the tokenizer would change are listed in `oddRows`, not written; the words of the others
// are gathered in `words`, and written to `wordFile` as segments each time they take
// `wordBytes`. Each row it is done
// with counts in `done`; once `stop` is set it fails.
void runIndexWorker(const std::filesystem::path& database, bool cacheCopy,
                    const SearchColumns& columns, const IndexPartPlan& plan, IndexWorker& worker,
                    std::atomic<std::uint64_t>& done, const std::atomic<bool>& stop);

}  // namespace zarvel::db
