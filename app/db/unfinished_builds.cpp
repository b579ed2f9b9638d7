#include "app/db/unfinished_builds.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/db/build_lock.h"
#include "app/db/cache_file.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

struct Named {
    fs::path file;
    long pid = 0;
};

bool processExists(long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

void visitUnfinishedBuilds(const fs::path& folder, bool holdLocks,
                           const std::function<void(const UnfinishedFile&)>& visit,
                           const std::string& finalName) {
    std::map<std::string, std::vector<Named>> builds;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t mark = name.find(kBuildingMark);
        if (mark == std::string::npos || mark == 0) continue;
        const std::string final = name.substr(0, mark);
        if (!finalName.empty() && final != finalName) continue;
        const long pid = std::strtol(name.c_str() + mark + kBuildingMark.size(), nullptr, 10);
        builds[final].push_back({it->path(), pid});
    }
    for (const auto& [final, files] : builds) {
        std::unique_ptr<BuildLock> lock;
        bool held = false;
        if (holdLocks) {
            lock = BuildLock::tryTake(folder / final, "cache file");
            held = lock == nullptr;
        } else {
            held = BuildLock::isHeld(folder / final);
        }
        for (const Named& named : files) {
            // A held lock says that some build runs, not which: the files of processes that
            // are gone are over all the same.
            visit({named.file, final, held && processExists(named.pid)});
        }
    }
}

}  // namespace zarvel::db
