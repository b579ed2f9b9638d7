#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::server {

struct Asset {
    std::string contentType;
    std::string bytes;
    std::string etag;        // quoted, as the header carries it
    bool immutable = false;  // named by its content: it never changes at its path
    // Compressed once, for clients that ask; empty where compressing saves nothing.
    std::string gzip;
    std::string brotli;
};

// The files the pages load, read once at start-up: the menu scripts, fonts.css and the
// pictures of the data folder, the window's pictures, the web page's style sheet and script,
// the web font, the icon and robots.txt. A request is answered from this list by its exact
// path, so no request names a file.
class AssetList {
public:
    // Reads the data folder's files; `fontFolder` holds the Noto Sans Arabic font files.
    AssetList(const std::filesystem::path& dataFolder, const std::filesystem::path& fontFolder);

    // The asset at this request path ("/images/abcd.jpg"), or null.
    const Asset* find(std::string_view path) const;

    // Whether the web font was found (the pages then name it in fonts.css).
    bool hasWebFont() const { return webFont_; }

    std::size_t size() const { return assets_.size(); }

    // One more, made by the server (the menu's script).
    void add(std::string path, std::string contentType, std::string bytes, bool immutable = false);

private:
    std::map<std::string, Asset, std::less<>> assets_;
    bool webFont_ = false;
};

// The font folder of Debian's fonts-noto-core.
std::filesystem::path defaultFontFolder();

// A file to serve: its entity tag, and its compressed forms where they are smaller.
Asset makeAsset(std::string contentType, std::string bytes, bool immutable = false);

// An icon file (.ico) of these PNG pictures, the sizes of one icon.
std::string iconFile(const std::vector<std::string_view>& pngs);

// The quoted entity tag of some bytes.
std::string entityTag(std::string_view bytes);

}  // namespace zarvel::server
