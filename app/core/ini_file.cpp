#include "app/core/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"

namespace zarvel {

namespace {

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path)) return IniFile{};
        throw Failure("Cannot read the settings file " + path.string() + ": " +
                      std::strerror(errno));
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parse(bytes.str());
}

IniFile IniFile::parse(std::string_view raw) {
    // A file written on Windows for the old reader is in its code page, not UTF-8.
    std::string text = text::isValidUtf8(raw) ? std::string(raw) : text::decodeCp1256(raw);
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

    IniFile file;
    std::string section;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = trimSpaces(rest.substr(0, eol));
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                section = text::lowerAscii(trimSpaces(line.substr(1, close - 1)));
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view value = text::trim(line.substr(eq + 1));
        file.entries_.push_back({section, text::lowerAscii(trimSpaces(line.substr(0, eq))),
                                 std::string(text::leftCharacters(value, kMaxValueCharacters))});
    }
    return file;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
    const std::string s = text::lowerAscii(section);
    const std::string k = text::lowerAscii(key);
    for (const Entry& e : entries_) {
        if (e.section == s && e.key == k) return e.value;
    }
    return std::nullopt;
}

std::string IniFile::value(std::string_view section, std::string_view key) const {
    return find(section, key).value_or(std::string{});
}

}  // namespace zarvel
