#include "app/db/build_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/core/folders.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

fs::path lockFileOf(const fs::path& final) {
    return final.parent_path().parent_path() / "locks" /
           (final.parent_path().filename().string() + "." + final.filename().string() + ".lock");
}

}  // namespace

BuildLock::BuildLock(const fs::path& final, std::string_view what, const std::atomic<bool>* cancel)
    : BuildLock(final, what, cancel, Wait::UntilFree) {}

BuildLock::BuildLock(const fs::path& final, std::string_view what, const std::atomic<bool>* cancel,
                     Wait how) {
    file_ = lockFileOf(final);
    makePrivateFolder(file_.parent_path());
    for (;;) {
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            throw Failure("Cannot open the lock " + file_.string() + " of the " +
                          std::string(what) + ": " + std::strerror(errno));
        }
        if (!wait(what, cancel, how)) return;
        // The holder before removed the file on letting go: a lock on it locks out no one.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) == 0 && ::stat(file_.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            return;
        }
        ::close(fd_);
    }
}

std::unique_ptr<BuildLock> BuildLock::tryTake(const fs::path& final, std::string_view what) {
    std::unique_ptr<BuildLock> lock(new BuildLock(final, what, nullptr, Wait::NotAtAll));
    if (lock->fd_ < 0) return nullptr;
    return lock;
}

bool BuildLock::isHeld(const fs::path& final) {
    const fs::path file = lockFileOf(final);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // no holder: a holder keeps the file until it lets go
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

bool BuildLock::wait(std::string_view what, const std::atomic<bool>* cancel, Wait how) {
    const bool blocking = cancel == nullptr && how == Wait::UntilFree;
    for (;;) {
        if (::flock(fd_, blocking ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            ::close(fd_);
            throw Failure("Cannot lock " + file_.string() + ": " + std::strerror(error));
        }
        if (how == Wait::NotAtAll) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        if (cancel->load()) {
            ::close(fd_);
            throw Failure("The " + std::string(what) + " build was stopped");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

BuildLock::~BuildLock() {
    if (fd_ < 0) return;
    // Removed while still held, so that no lock files pile up in the cache.
    ::unlink(file_.c_str());
    ::close(fd_);
}

}  // namespace zarvel::db
