#include "app/core/folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"

namespace zarvel {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

// Each missing folder of `folder`'s path, 0700.
void makeMissingFolders(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::exists(folder, ec)) return;
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        makeMissingFolders(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Failure("Cannot create the folder " + folder.string() + ": " + std::strerror(errno));
    }
}

// This run's temporary folder: empty until it is first needed, then removed when the run ends.
std::mutex temporaryMutex;
fs::path temporary;

void removeTemporary() {
    std::error_code ec;
    fs::remove_all(temporary, ec);
}

// Made at the first call, with the reason it was needed said once.
const fs::path& runTemporaryFolder(const fs::path& unusable, const std::string& why) {
    if (!temporary.empty()) return temporary;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "zarvel-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        throw Failure("Cannot use the folder " + unusable.string() + " (" + why +
                      "), nor make a temporary one in " + base.string() + ": " +
                      std::strerror(errno));
    }
    temporary = name;
    std::atexit(removeTemporary);
    messages::error("cannot use " + unusable.string() + " (" + why +
                    "); this run keeps its files in " + temporary.string() +
                    ", removed when it ends");
    return temporary;
}

}  // namespace

fs::path privateFolderOrTemporary(const fs::path& folder, const fs::path& instead) {
    try {
        makePrivateFolder(folder);
        return folder;
    } catch (const Failure& e) {
        const std::lock_guard<std::mutex> lock(temporaryMutex);
        const fs::path there = runTemporaryFolder(folder, e.what()) / instead;
        makePrivateFolder(there);
        return there;
    }
}

fs::path programFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw Failure("Cannot find the program's folder: " + ec.message());
    return exe.parent_path();
}

fs::path userCacheFolder() {
    if (const char* xdg = envValue("XDG_CACHE_HOME")) return fs::path(xdg) / "zarvel";
    if (const char* home = envValue("HOME")) return fs::path(home) / ".cache" / "zarvel";
    throw Failure("Neither XDG_CACHE_HOME nor HOME is set; there is no cache folder");
}

fs::path userConfigFolder() {
    if (const char* xdg = envValue("XDG_CONFIG_HOME")) return fs::path(xdg) / "zarvel";
    if (const char* home = envValue("HOME")) return fs::path(home) / ".config" / "zarvel";
    throw Failure("Neither XDG_CONFIG_HOME nor HOME is set; there is no config folder");
}

fs::path userDataFolder() {
    if (const char* xdg = envValue("XDG_DATA_HOME")) return fs::path(xdg) / "zarvel";
    if (const char* home = envValue("HOME")) return fs::path(home) / ".local" / "share" / "zarvel";
    throw Failure("Neither XDG_DATA_HOME nor HOME is set; there is no data folder");
}

void makePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path() && !fs::exists(folder.parent_path(), ec)) {
        makeMissingFolders(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Failure("Cannot create the folder " + folder.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        throw Failure("Cannot examine the folder " + folder.string() + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        throw Failure("The folder " + folder.string() +
                      " is not a folder of this user's own; it will not be used");
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw Failure("Cannot make the folder " + folder.string() +
                      " private: " + std::strerror(errno));
    }
}

fs::path startPageFolder(const fs::path& dataFolder) {
    const fs::path base = envValue("XDG_RUNTIME_DIR") != nullptr
                              ? fs::path(envValue("XDG_RUNTIME_DIR")) / "zarvel"
                              : userCacheFolder() / "pages";
    std::string key = fs::weakly_canonical(dataFolder).string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return base / hashName(key);
}

std::string addressForm(const fs::path& path) {
    return text::percentEncode(fs::absolute(path).lexically_normal().generic_string(), "/");
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    const fs::path b = fs::weakly_canonical(outer, ec);
    auto i = a.begin();
    for (auto o = b.begin(); o != b.end(); ++o, ++i) {
        if (o->empty()) continue;  // the trailing "/" of a folder
        if (i == a.end() || *i != *o) return false;
    }
    return true;
}

std::string hashName(std::string_view s) {
    // FNV-1a, 64 bits.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 0xF];
    return out;
}

void setFixedPaths(ViewerPaths& state, const fs::path& dataFolder,
                   const fs::path& startPageFolder) {
    const fs::path data = fs::absolute(dataFolder).lexically_normal();
    state.dataFolder = withSlash(data.string());
    state.dataDir = withSlash(addressForm(data));
    state.indexFile = (startPageFolder / "mTemp.html").string();
    state.indexPath = addressForm(state.indexFile);
    state.menuPagePath = state.dataFolder + "Tirmand.html";
    state.pageSize = 20;
}

}  // namespace zarvel
