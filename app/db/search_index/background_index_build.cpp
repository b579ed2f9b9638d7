#include "app/db/search_index/background_index_build.h"

#include <algorithm>
#include <exception>

namespace zarvel::db {

BackgroundIndexBuild::BackgroundIndexBuild(SearchIndexFile index) : index_(std::move(index)) {
    thread_ = std::thread([this] {
        try {
            index_.build({}, &cancel_, std::max(1u, std::thread::hardware_concurrency() / 2));
        } catch (const std::exception& e) {
            failure_ = e.what();
        }
        finished_.store(true, std::memory_order_release);
    });
}

BackgroundIndexBuild::~BackgroundIndexBuild() {
    cancel_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
}

}  // namespace zarvel::db
