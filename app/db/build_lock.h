#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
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

    // The lock when no other process holds it now; null when one does.
    static std::unique_ptr<BuildLock> tryTake(const std::filesystem::path& final,
                                              std::string_view what);

    // Whether a process holds the lock of `final` now. Only looks: nothing is created.
    static bool isHeld(const std::filesystem::path& final);
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

    // The open lock file: a process that inherits it holds the lock as long as it keeps it.
    int descriptor() const { return fd_; }

private:
    enum class Wait { UntilFree, NotAtAll };
    BuildLock(const std::filesystem::path& final, std::string_view what,
              const std::atomic<bool>* cancel, Wait wait);
    // False when the lock is held and `wait` says not to wait for it.
    bool wait(std::string_view what, const std::atomic<bool>* cancel, Wait how);

    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace zarvel::db
