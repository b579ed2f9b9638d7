#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/page_renderer.h"

namespace zarvel::server {

// A page as it is sent, once made.
struct MadePage {
    std::string html;
    bool exists = true;  // false: a 404 (see PageMeta)
};

// Recent pages, by their query, within a byte budget, the least recently used going first. An
// edition's collection does not change under it, so an entry never goes stale; a page or search
// asked for again (a shared link, the next reader of a popular phrase) costs a copy.
class ResultCache {
public:
    explicit ResultCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // Shared, so that a page is never copied under the lock. A page counts with all the memory
    // its text holds: give it one without room to spare.
    std::shared_ptr<const MadePage> find(const std::string& key);
    bool contains(const std::string& key);
    void put(const std::string& key, std::shared_ptr<const MadePage> page);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const MadePage> page;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::size_t budget_;
    std::size_t used_ = 0;
    std::list<Entry> order_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// The key of a query: what its cells depend on.
std::string cacheKey(const WebQuery& query);

}  // namespace zarvel::server
