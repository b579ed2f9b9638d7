#include "server/asset_list.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/text_rules.h"
#include "server/compression.h"

namespace zarvel::resources {
extern const std::string_view kWebFramePicture;
extern const std::string_view kWebHomePicture;
extern const std::string_view kWebSearchPicture;
extern const std::string_view kWebStyleSheet;
extern const std::string_view kWebScript;
extern const std::string_view kWebHomePicture2x;
extern const std::string_view kWebSearchPicture2x;
extern const std::string_view kIcon16;
extern const std::string_view kIcon32;
extern const std::string_view kIcon48;
}  // namespace zarvel::resources

namespace zarvel::server {

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure("Cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Picture names as pages write them: plain names only, so that every one is a path of its own.
bool plainName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string pictureType(const fs::path& file) {
    const std::string ext = text::lowerAscii(file.extension().string());
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".webp") return "image/webp";
    return {};
}

constexpr std::string_view kArabicRange =
    "U+0600-06FF, U+0750-077F, U+0870-08FF, U+200C-200F, U+FB50-FDFF, U+FE70-FEFF";

// The web font behind the families the pages ask for, for clients that have no Persian font.
// Later rules win over the data folder's ones of the same family, weight and range.
std::string webFontRules() {
    std::string css = "\n/* Served with the pages: the web font for clients without it. */\n";
    for (const char* family : {"Tahoma", "Verdana", "Arial"}) {
        for (const auto& [weight, style] :
             {std::pair{"400", "Regular"}, std::pair{"700", "Bold"}}) {
            css.append("@font-face {\n    font-family: ").append(family);
            css.append(";\n    font-weight: ").append(weight);
            css.append(";\n    src: local(\"Noto Sans Arabic ").append(style);
            css.append("\"), local(\"NotoSansArabic-").append(style);
            // Beside the sheet, so that the site's prefix carries over.
            css.append("\"), url(\"zarvel/fonts/NotoSansArabic-").append(style);
            css.append(".ttf\") format(\"truetype\");\n    unicode-range: ").append(kArabicRange);
            css.append(";\n    font-display: swap;\n}\n");
        }
    }
    return css;
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The width or height of a PNG picture, from its header.
std::uint32_t pngDimension(std::string_view png, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < png.size(); ++i)
        v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    return v;
}

}  // namespace

std::string iconFile(const std::vector<std::string_view>& pngs) {
    std::string ico;
    putLittleEndian(ico, 0, 2);  // reserved
    putLittleEndian(ico, 1, 2);  // an icon
    putLittleEndian(ico, static_cast<std::uint32_t>(pngs.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pngs.size());
    for (const std::string_view png : pngs) {
        // 0 stands for 256.
        ico += static_cast<char>(pngDimension(png, 16) & 0xFF);
        ico += static_cast<char>(pngDimension(png, 20) & 0xFF);
        putLittleEndian(ico, 0, 2);   // no palette, reserved
        putLittleEndian(ico, 1, 2);   // planes
        putLittleEndian(ico, 32, 2);  // bits a pixel
        putLittleEndian(ico, static_cast<std::uint32_t>(png.size()), 4);
        putLittleEndian(ico, offset, 4);
        offset += static_cast<std::uint32_t>(png.size());
    }
    for (const std::string_view png : pngs) ico.append(png);
    return ico;
}

std::string entityTag(std::string_view bytes) {
    std::string tag = "\"";
    tag.append(hashName(bytes)).append("-").append(std::to_string(bytes.size())).append("\"");
    return tag;
}

fs::path defaultFontFolder() {
    return "/usr/share/fonts/truetype/noto";
}

Asset makeAsset(std::string contentType, std::string bytes, bool immutable) {
    Asset asset{std::move(contentType), std::move(bytes), {}, immutable, {}, {}};
    asset.etag = entityTag(asset.bytes);
    if (isCompressible(asset.contentType)) {
        std::string gzip = compress(asset.bytes, Coding::Gzip, true);
        std::string brotli = compress(asset.bytes, Coding::Brotli, true);
        if (gzip.size() < asset.bytes.size()) asset.gzip = std::move(gzip);
        if (brotli.size() < asset.bytes.size()) asset.brotli = std::move(brotli);
    }
    return asset;
}

void AssetList::add(std::string path, std::string contentType, std::string bytes, bool immutable) {
    assets_[std::move(path)] = makeAsset(std::move(contentType), std::move(bytes), immutable);
}

AssetList::AssetList(const fs::path& dataFolder, const fs::path& fontFolder) {
    std::error_code ec;
    for (const char* script : {"milonic_src.js", "mmenudom.js"}) {
        // Without them the pages show no menu, as in the desktop reader.
        if (!fs::is_regular_file(dataFolder / script, ec)) continue;
        add(std::string("/").append(script), "text/javascript; charset=utf-8",
            readWhole(dataFolder / script));
    }

    const fs::path regular = fontFolder / "NotoSansArabic-Regular.ttf";
    const fs::path bold = fontFolder / "NotoSansArabic-Bold.ttf";
    webFont_ = fs::is_regular_file(regular, ec) && fs::is_regular_file(bold, ec);
    if (webFont_) {
        add("/zarvel/fonts/NotoSansArabic-Regular.ttf", "font/ttf", readWhole(regular));
        add("/zarvel/fonts/NotoSansArabic-Bold.ttf", "font/ttf", readWhole(bold));
    }
    std::string fonts;
    if (fs::is_regular_file(dataFolder / "fonts.css", ec))
        fonts = readWhole(dataFolder / "fonts.css");
    if (webFont_) fonts += webFontRules();
    add("/fonts.css", "text/css; charset=utf-8", std::move(fonts));

    if (fs::is_directory(dataFolder / "images", ec)) {
        for (const fs::directory_entry& e : fs::directory_iterator(dataFolder / "images")) {
            const std::string name = e.path().filename().string();
            const std::string type = pictureType(e.path());
            if (!e.is_regular_file() || !plainName(name) || type.empty()) continue;
            add(std::string("/images/").append(name), type, readWhole(e.path()));
        }
    }

    add("/zarvel/frame.jpg", "image/jpeg", std::string(resources::kWebFramePicture));
    add("/zarvel/home.jpg", "image/jpeg", std::string(resources::kWebHomePicture));
    add("/zarvel/search.jpg", "image/jpeg", std::string(resources::kWebSearchPicture));
    add("/zarvel/home@2x.jpg", "image/jpeg", std::string(resources::kWebHomePicture2x));
    add("/zarvel/search@2x.jpg", "image/jpeg", std::string(resources::kWebSearchPicture2x));
    add("/zarvel/web.css", "text/css; charset=utf-8", std::string(resources::kWebStyleSheet));
    add("/zarvel/web.js", "text/javascript; charset=utf-8", std::string(resources::kWebScript));
    add("/favicon.ico", "image/x-icon",
        iconFile({resources::kIcon16, resources::kIcon32, resources::kIcon48}));
    add("/robots.txt", "text/plain; charset=utf-8", "User-agent: *\nDisallow:\n");
}

const Asset* AssetList::find(std::string_view path) const {
    const auto it = assets_.find(path);
    return it == assets_.end() ? nullptr : &it->second;
}

}  // namespace zarvel::server
