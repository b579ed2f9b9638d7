#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvel::db {

// Files of the cache folder (snapshots, search indexes) are built under a temporary name
// beside their final one, "<name>.building.<pid>.<random>", and renamed into place only once
// complete, so an interrupted build never passes for a good file.

// The temporary name for a new build of `final`. Leftovers of earlier builds whose process has
// ended are removed first; a build still running in another process is left alone.
std::filesystem::path startBuild(const std::filesystem::path& final, std::string_view what);

// Puts a complete build in place: its data reaches the disk before the rename does.
void finishBuild(const std::filesystem::path& building, const std::filesystem::path& final,
                 std::string_view what);

}  // namespace zarvel::db
