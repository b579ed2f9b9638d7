#include "app/core/recent_collections.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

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

    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        throw Failure("Cannot create the folder " + file_.parent_path().string() + ": " +
                      ec.message());
    }
    const fs::path temporary = file_.string() + ".new." + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const fs::path& e : entries_) out << e.string() << '\n';
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            throw Failure("Cannot write the list of recent collections " + temporary.string());
        }
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        fs::remove(temporary, ec);
        throw Failure("Cannot write the list of recent collections " + file_.string() + ": " + why);
    }
}

}  // namespace zarvel
