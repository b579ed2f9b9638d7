#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "app/db/search_index/search_index_file.h"

namespace zarvel::db {

// A build on threads of its own, with its own connections; the reader goes on with the scan
// and attaches the index once this reports it finished. It leaves half the cores to the rest
// of the machine. Destroying it stops an unfinished build.
class BackgroundIndexBuild {
public:
    explicit BackgroundIndexBuild(SearchIndexFile index);
    ~BackgroundIndexBuild();
    BackgroundIndexBuild(const BackgroundIndexBuild&) = delete;
    BackgroundIndexBuild& operator=(const BackgroundIndexBuild&) = delete;

    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Once finished: the failure's text, empty when the index was built.
    const std::string& failure() const { return failure_; }
    const SearchIndexFile& index() const { return index_; }

private:
    SearchIndexFile index_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::string failure_;
    std::thread thread_;
};

}  // namespace zarvel::db
