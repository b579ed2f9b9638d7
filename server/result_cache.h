#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/page_renderer.h"

namespace zarvel::server {

// The cells of recent search pages, by their query, within a byte budget, the least recently
// used going first. The collection is read-only while the server runs, so an entry never goes
// stale; a search asked for again (a shared link, the next reader of a popular phrase) costs
// what a page costs.
class ResultCache {
public:
    explicit ResultCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    std::optional<PageCells> find(const std::string& key);
    void put(const std::string& key, const PageCells& cells);

private:
    struct Entry {
        std::string key;
        PageCells cells;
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
