#include "server/result_cache.h"

#include "server/web_query.h"

namespace zarvel::server {

std::string cacheKey(const WebQuery& q) {
    std::string key = q.parameters;
    // The phrase's length first, so that no phrase reads as another phrase and scope.
    const std::string phrase = q.phrase.value_or("");
    key.append("\n").append(std::to_string(phrase.size())).append(":").append(phrase);
    key.append("\n").append(std::to_string(q.scope));
    key.append(q.exact ? "\n1" : "\n0");
    return key;
}

std::shared_ptr<const MadePage> ResultCache::find(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->page;
}

bool ResultCache::contains(const std::string& key) {
    const std::lock_guard lock(mutex_);
    return index_.count(key) != 0;
}

void ResultCache::put(const std::string& key, std::shared_ptr<const MadePage> page) {
    // What the page takes, not what it says: a string built by appending holds more.
    const std::size_t bytes = key.capacity() * 2 + page->html.capacity() + 160;
    if (bytes > budget_) return;
    const std::lock_guard lock(mutex_);
    if (index_.count(key) != 0) return;
    order_.push_front({key, std::move(page), bytes});
    index_[key] = order_.begin();
    used_ += bytes;
    while (used_ > budget_) {
        used_ -= order_.back().bytes;
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

}  // namespace zarvel::server
