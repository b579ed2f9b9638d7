#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace zarvel::db {

// The files of a cache file's builds that have not been put in place, "<name>.building.<pid>.…"
// (see cache_file.h): those of a build that runs now, and those that builds killed or cut
// short by a crash left behind. A build runs as long as its build lock is held (a pid alone
// could be another program's by now).
struct UnfinishedFile {
    std::filesystem::path file;
    std::string finalName;  // the name it would have taken
    bool running = false;
};

// Calls `visit` for each unfinished file in `folder` (snapshots/ or search/ of the cache),
// those of the cache file `finalName` alone when that is not empty. With `holdLocks`, each
// build's lock is taken, when free, for as long as its files are visited, so that none starts
// meanwhile: the way to remove them. Without, nothing is created or written.
void visitUnfinishedBuilds(const std::filesystem::path& folder, bool holdLocks,
                           const std::function<void(const UnfinishedFile&)>& visit,
                           const std::string& finalName = {});

}  // namespace zarvel::db
