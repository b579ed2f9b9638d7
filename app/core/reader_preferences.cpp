#include "app/core/reader_preferences.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/core/atomic_file.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"

namespace zarvel {

namespace fs = std::filesystem;

namespace {

using Theme = ReaderPreferences::Theme;

constexpr const char* kThemes[] = {"light", "dark", "desktop"};

std::optional<double> number(std::string_view s) {
    double v = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// One line of the file into `p`; false when it is not one of its lines.
bool take(std::string_view line, ReaderPreferences& p) {
    line = text::trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';' || line == "[reader]")
        return true;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = text::trim(line.substr(0, eq));
    const std::string_view value = text::trim(line.substr(eq + 1));
    if (key == "default_zoom") {
        const std::optional<double> v = number(value);
        if (!v || *v < 0.5 || *v > 3.0) return false;
        p.defaultZoom = *v;
    } else if (key == "font_size") {
        const std::optional<double> v = number(value);
        if (!v || *v != static_cast<int>(*v) || (*v != 0 && (*v < 12 || *v > 32))) return false;
        p.fontSize = static_cast<int>(*v);
    } else if (key == "theme") {
        for (int i = 0; i < 3; ++i) {
            if (value == kThemes[i]) {
                p.theme = static_cast<Theme>(i);
                return true;
            }
        }
        return false;
    } else if (key == "keep_history") {
        if (value != "true" && value != "false") return false;
        p.keepHistory = value == "true";
    }
    // A key of a later version is left alone.
    return true;
}

}  // namespace

fs::path preferencesFile() {
    return userConfigFolder() / "reader.ini";
}

ReaderPreferences loadPreferences(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    ReaderPreferences p;
    bool sound = static_cast<bool>(in) || text.empty();
    std::istringstream lines(text);
    for (std::string line; sound && std::getline(lines, line);) sound = take(line, p);
    if (sound) return p;

    const fs::path aside = file.string() + ".damaged";
    fs::rename(file, aside, ec);
    messages::error(file.string() + " is damaged" +
                    (ec ? std::string(" and cannot be set aside: ") + ec.message()
                        : "; it was set aside as " + aside.string() +
                              " and the reader's settings begun afresh"));
    try {
        savePreferences(file, {});
    } catch (const Failure& f) {
        messages::error(f.what());
    }
    return {};
}

void savePreferences(const fs::path& file, const ReaderPreferences& p) {
    std::ostringstream out;
    out << "[reader]\n"
        << "default_zoom=" << p.defaultZoom << '\n'
        << "font_size=" << p.fontSize << '\n'
        << "theme=" << kThemes[static_cast<int>(p.theme)] << '\n'
        << "keep_history=" << (p.keepHistory ? "true" : "false") << '\n';
    writeFileAtomically(file, out.str());
}

}  // namespace zarvel
