#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "app/db/database.h"

namespace zarvel::server {

// Read-only connections to the collection, one lent to each request while it runs: a
// connection keeps prepared statements and is not to be shared between threads.
class ConnectionPool {
public:
    // `size` connections to the engine file, each with the search index attached when given.
    ConnectionPool(std::size_t size, const std::filesystem::path& engineFile,
                   const db::Database::Options& options, const std::filesystem::path& indexFile,
                   const std::optional<db::SearchIndexLayout>& layout);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<db::Database> db)
            : pool_(&pool), db_(std::move(db)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        const db::Database& operator*() const { return *db_; }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<db::Database> db_;
    };

    // Waits for a free connection.
    Lease acquire();

    // The free connections let go of what they keep to go faster (see
    // db::Database::releaseMemory); the ones lent out keep theirs.
    void releaseMemory();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<db::Database>> free_;
};

}  // namespace zarvel::server
