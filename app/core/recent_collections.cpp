#include "app/core/recent_collections.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "app/core/atomic_file.h"
#include "app/core/failure.h"
#include "app/core/folders.h"

namespace zarvel {

namespace fs = std::filesystem;

RecentCollections::RecentCollections(fs::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_);
    if (!in) throw Failure("Cannot read the list of recent collections " + file_.string());
    std::string line;
    while (std::getline(in, line) && entries_.size() < kMaxEntries) {
        // Only absolute paths were ever written; anything else is not ours.
        if (!line.empty() && line.front() == '/') entries_.emplace_back(line);
    }
}

fs::path RecentCollections::defaultFile() {
    return userConfigFolder() / "recent-collections";
}

std::optional<fs::path> RecentCollections::latestExisting() const {
    for (const fs::path& entry : entries_) {
        std::error_code ec;
        if (fs::exists(entry, ec)) return entry;
    }
    return std::nullopt;
}

void RecentCollections::add(const fs::path& path) {
    const fs::path entry = fs::absolute(path).lexically_normal();
    // A line break in the name could not be read back as one entry.
    if (entry.string().find('\n') != std::string::npos) return;
    std::erase(entries_, entry);
    entries_.insert(entries_.begin(), entry);
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);

    std::string text;
    for (const fs::path& e : entries_) text += e.string() + '\n';
    try {
        writeFileAtomically(file_, text);
    } catch (const Failure& f) {
        throw Failure(std::string("Cannot write the list of recent collections: ") + f.what());
    }
}

}  // namespace zarvel
