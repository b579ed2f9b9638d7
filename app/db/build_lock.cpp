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

BuildLock::BuildLock(const fs::path& final, std::string_view what,
                     const std::atomic<bool>* cancel) {
    const fs::path folder = final.parent_path().parent_path() / "locks";
    makePrivateFolder(folder);
    file_ = folder /
            (final.parent_path().filename().string() + "." + final.filename().string() + ".lock");
    for (;;) {
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            throw Failure("Cannot open the lock " + file_.string() + " of the " +
                          std::string(what) + ": " + std::strerror(errno));
        }
        wait(what, cancel);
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

void BuildLock::wait(std::string_view what, const std::atomic<bool>* cancel) {
    for (;;) {
        if (::flock(fd_, cancel == nullptr ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            ::close(fd_);
            throw Failure("Cannot lock " + file_.string() + ": " + std::strerror(error));
        }
        if (cancel->load()) {
            ::close(fd_);
            throw Failure("The " + std::string(what) + " build was stopped");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

BuildLock::~BuildLock() {
    // Removed while still held, so that no lock files pile up in the cache.
    ::unlink(file_.c_str());
    ::close(fd_);
}

}  // namespace zarvel::db
