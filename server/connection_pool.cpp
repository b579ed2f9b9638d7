#include "server/connection_pool.h"

#include "app/db/search_index/search_index_layout.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::server {

ConnectionPool::ConnectionPool(std::size_t size, const std::filesystem::path& engineFile,
                               const db::Database::Options& options,
                               const std::filesystem::path& indexFile,
                               const std::optional<db::SearchIndexLayout>& layout) {
    for (std::size_t i = 0; i < size; ++i) {
        std::unique_ptr<db::Database> db = db::Database::openSqliteFile(engineFile, options);
        // A page's queries touch few pages; the server keeps the pages it made instead, so a
        // small cache each keeps many connections within bounds.
        db::execute(db->handle(), "PRAGMA cache_size=-256");
        if (layout) {
            db->attachSearchIndex(indexFile, *layout);
            // An attached file has a cache of its own, of the default size (2 MiB).
            db::execute(db->handle(),
                        "PRAGMA " + std::string(db::kSearchSchema) + ".cache_size=-256");
        }
        free_.push_back(std::move(db));
    }
}

ConnectionPool::Lease::~Lease() {
    if (!db_) return;
    {
        const std::lock_guard lock(pool_->mutex_);
        pool_->free_.push_back(std::move(db_));
    }
    pool_->freed_.notify_one();
}

void ConnectionPool::releaseMemory() {
    const std::lock_guard lock(mutex_);
    for (const std::unique_ptr<db::Database>& db : free_) db->releaseMemory();
}

ConnectionPool::Lease ConnectionPool::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !free_.empty(); });
    std::unique_ptr<db::Database> db = std::move(free_.back());
    free_.pop_back();
    return Lease(*this, std::move(db));
}

}  // namespace zarvel::server
