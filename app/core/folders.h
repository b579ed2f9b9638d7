#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvel {

struct ViewerPaths;

// The folder that holds the running program.
std::filesystem::path programFolder();

// $XDG_CACHE_HOME/zarvel, or ~/.cache/zarvel.
std::filesystem::path userCacheFolder();

// $XDG_CONFIG_HOME/zarvel, or ~/.config/zarvel.
std::filesystem::path userConfigFolder();

// $XDG_DATA_HOME/zarvel, or ~/.local/share/zarvel.
std::filesystem::path userDataFolder();

// Creates the folder (and missing parents, as the XDG folders want them) for this user alone:
// mode 0700. An existing folder must be a real folder owned by this user, and is made 0700
// when it is not; anything else is a failure, since another user could then plant or read
// files in it.
void makePrivateFolder(const std::filesystem::path& folder);

// `folder`, made private; or, when it cannot be (a read-only or missing disk, a file in its
// way), `instead` inside a private temporary folder of this run's own (mkdtemp, mode 0700),
// made at the first need, said once on standard error, and removed when the run ends.
std::filesystem::path privateFolderOrTemporary(const std::filesystem::path& folder,
                                               const std::filesystem::path& instead);

// The private folder for the start page of one data folder: under $XDG_RUNTIME_DIR/zarvel, or
// the cache folder when there is no runtime folder; one subfolder per data folder.
std::filesystem::path startPageFolder(const std::filesystem::path& dataFolder);

// A file-system path as pages write it: absolute, "/"-separated, and percent-encoded except for
// letters, digits, "-._~" and "/", so that any folder name survives inside an address.
std::string addressForm(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies inside it, both made canonical where they exist (links
// followed), so that a link inside `outer` to elsewhere is not inside it.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

// A short stable name for a text, for cache file names.
std::string hashName(std::string_view s);

// Start-up's fixed paths: data folder, start page, menu page, page size.
void setFixedPaths(ViewerPaths& state, const std::filesystem::path& dataFolder,
                   const std::filesystem::path& startPageFolder);

}  // namespace zarvel
