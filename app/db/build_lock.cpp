#include "app/db/build_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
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
    const fs::path file = folder / (final.parent_path().filename().string() + "." +
                                    final.filename().string() + ".lock");
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        throw Failure("Cannot open the lock " + file.string() + " of the " + std::string(what) +
                      ": " + std::strerror(errno));
    }
    for (;;) {
        if (::flock(fd_, cancel == nullptr ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            ::close(fd_);
            throw Failure("Cannot lock " + file.string() + ": " + std::strerror(error));
        }
        if (cancel->load()) {
            ::close(fd_);
            throw Failure("The " + std::string(what) + " build was stopped");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

BuildLock::~BuildLock() {
    ::close(fd_);  // which lets go of the lock
}

}  // namespace zarvel::db
