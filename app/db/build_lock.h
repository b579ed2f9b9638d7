#pragma once

#include <atomic>
#include <filesystem>
#include <string_view>

namespace zarvel::db {

// One build of a cache file at a time, across processes: a lock on "<name>.lock" in the
// folder "locks" of the cache folder, removed again when the build is done. Whoever waited for it
// finds the file built by the other and takes it, instead of building it again and putting a second
// copy in its place (which would also make everything keyed to the first, such as the index of a
// snapshot, stale). The lock goes with its process, however that ends.
class BuildLock {
public:
    // Waits until no other process builds `final`. `cancel`, when set, ends the wait with a
    // failure.
    BuildLock(const std::filesystem::path& final, std::string_view what,
              const std::atomic<bool>* cancel = nullptr);
    ~BuildLock();
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

    // The open lock file: a process that inherits it holds the lock as long as it keeps it.
    int descriptor() const { return fd_; }

private:
    void wait(std::string_view what, const std::atomic<bool>* cancel);

    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace zarvel::db
