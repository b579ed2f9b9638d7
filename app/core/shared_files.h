#pragma once

#include <array>
#include <filesystem>
#include <optional>

namespace zarvel {

// The files every page loads: the two menu scripts, the font map and the pictures. They come
// with the programs (share/zarvel/ when installed, the source tree's data/ otherwise), so that
// a user's data folder needs only settings.ini and its database.
inline constexpr std::array<const char*, 4> kPageFiles = {"milonic_src.js", "mmenudom.js",
                                                          "fonts.css", "images"};

// The shared page files that came with the running program: share/zarvel beside its bin/
// when installed, else the source tree's data/ when run from a build tree; nothing when
// neither holds them.
std::optional<std::filesystem::path> sharedFolder();

// The sample collection that comes with the program: sample/ in the shared folder, or the
// shared folder itself when it is a data folder (the source tree's). Fails when there is none.
std::filesystem::path bundledSample();

// Whether `folder` holds every page file.
bool hasPageFiles(const std::filesystem::path& folder);

// The folder that the pages of `dataFolder` take their files from: the data folder itself when
// it holds them all or when there are no shared files; otherwise `links` (made if missing), a
// folder of symbolic links, one for each page file, to the data folder's own copy where it has
// one and to the shared one elsewhere. Nothing is written into either folder.
std::filesystem::path pageFilesFolder(const std::filesystem::path& dataFolder,
                                      const std::optional<std::filesystem::path>& shared,
                                      const std::filesystem::path& links);

// Where the menu page of `dataFolder` is kept: the one already in the data folder; else the
// data folder when it may be written and is not the shared files'; else a file of the cache
// folder's menus/ (made if missing) named after the data folder.
std::filesystem::path menuPageFile(const std::filesystem::path& dataFolder,
                                   const std::optional<std::filesystem::path>& shared,
                                   const std::filesystem::path& cacheFolder);

// The cache folder's file for the menu page of `dataFolder`, where menuPageFile puts it.
std::filesystem::path cachedMenuPageFile(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& cacheFolder);

}  // namespace zarvel
