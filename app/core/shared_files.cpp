#include "app/core/shared_files.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/build_info.h"
#include "app/core/failure.h"
#include "app/core/folders.h"

namespace zarvel {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

bool hasPageFiles(const fs::path& folder) {
    for (const char* name : kPageFiles) {
        if (!present(folder / name)) return false;
    }
    return true;
}

std::optional<fs::path> sharedFolder() {
    const fs::path installed = programFolder().parent_path() / build::kDataDir;
    if (hasPageFiles(installed)) return installed.lexically_normal();
    const fs::path source = build::kSourceData;
    if (hasPageFiles(source)) return source;
    return std::nullopt;
}

fs::path bundledSample() {
    const std::optional<fs::path> shared = sharedFolder();
    if (!shared) {
        throw Failure("The files that come with the program are missing (looked in " +
                      (programFolder().parent_path() / build::kDataDir).string() + ")");
    }
    if (present(*shared / "sample" / "settings.ini")) return *shared / "sample";
    if (present(*shared / "settings.ini")) return *shared;
    throw Failure("The sample collection is missing from " + shared->string());
}

fs::path pageFilesFolder(const fs::path& dataFolder, const std::optional<fs::path>& shared,
                         const fs::path& links) {
    if (!shared || hasPageFiles(dataFolder)) return dataFolder;
    std::error_code ec;
    // A link (or a file) in its place is replaced, never followed: the links go only into a
    // folder of this user's own.
    struct stat st {};
    if (::lstat(links.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(links.c_str()) != 0) {
        throw Failure("Cannot replace " + links.string() +
                      " with a folder: " + std::strerror(errno));
    }
    makePrivateFolder(links);
    for (const char* name : kPageFiles) {
        const fs::path own = dataFolder / name;
        const fs::path target = fs::absolute(present(own) ? own : *shared / name);
        const fs::path link = links / name;
        // Only links are ever made here; whatever else stands in the way is refused.
        if (fs::is_symlink(link, ec)) {
            if (fs::read_symlink(link, ec) == target) continue;
            fs::remove(link, ec);
        }
        fs::create_symlink(target, link, ec);
        if (ec == std::errc::file_exists) {
            // Another reader of the same data folder may have made the same link meanwhile.
            std::error_code again;
            if (fs::is_symlink(link, again) && fs::read_symlink(link, again) == target) {
                ec.clear();
            }
        }
        if (ec) {
            throw Failure("Cannot link the page file " + link.string() + " to " + target.string() +
                          ": " + ec.message());
        }
    }
    return links;
}

fs::path menuPageFile(const fs::path& dataFolder, const std::optional<fs::path>& shared,
                      const fs::path& cacheFolder) {
    const fs::path own = dataFolder / "Tirmand.html";
    if (present(own)) return own;
    const bool sharedFiles = shared && isWithin(dataFolder, *shared);
    if (!sharedFiles && ::access(dataFolder.c_str(), W_OK) == 0) return own;
    const fs::path file = cachedMenuPageFile(dataFolder, cacheFolder);
    makePrivateFolder(file.parent_path());
    return file;
}

fs::path cachedMenuPageFile(const fs::path& dataFolder, const fs::path& cacheFolder) {
    std::error_code ec;
    std::string key = fs::weakly_canonical(dataFolder, ec).string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return cacheFolder / "menus" / (hashName(key) + ".html");
}

}  // namespace zarvel
