#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zarvel {

// The collections a person opened last, the latest first: one absolute path a line (a data
// folder or a database file, as it was named) in a file of the user's config folder.
class RecentCollections {
public:
    static constexpr std::size_t kMaxEntries = 8;

    // The list in `file`; an empty list when it is missing. A file that cannot be read is a
    // failure.
    explicit RecentCollections(std::filesystem::path file);

    // $XDG_CONFIG_HOME/zarvel/recent-collections (or ~/.config/...).
    static std::filesystem::path defaultFile();

    const std::vector<std::filesystem::path>& entries() const { return entries_; }

    // The latest entry that still exists.
    std::optional<std::filesystem::path> latestExisting() const;

    // Puts `path` (made absolute) first, drops an older entry of it and what is past the
    // limit, and writes the file whole (a temporary file renamed over it).
    void add(const std::filesystem::path& path);

private:
    std::filesystem::path file_;
    std::vector<std::filesystem::path> entries_;
};

}  // namespace zarvel
