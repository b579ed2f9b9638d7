#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel {

// A settings file with the rules of Windows INI files: "[section]" lines open sections,
// "key=value" lines follow; section and key names ignore letter case, values lose the spaces
// around them and keep at most 2047 characters. The first of two equal names wins. A ";" at
// the start of a line, or after a blank, starts a comment that runs to the end of the line.
// The text is UTF-8 (with or without a byte order mark), UTF-16 with its byte order mark, or
// else Windows-1256, the Persian Windows code page.
class IniFile {
public:
    static constexpr std::size_t kMaxValueCharacters = 2047;
    static constexpr std::size_t kMaxFileBytes = std::size_t(1) << 20;

    // A file that does not exist reads as an empty one. Only a regular file of at most
    // kMaxFileBytes is read; a folder, a pipe, a device or a larger file is a failure.
    static IniFile load(const std::filesystem::path& path);
    static IniFile parse(std::string_view text);

    // The empty text when the section or key is missing.
    std::string value(std::string_view section, std::string_view key) const;
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

private:
    static IniFile fromText(std::string_view utf8);

    struct Entry {
        std::string section;  // lower case
        std::string key;      // lower case
        std::string value;
    };
    std::vector<Entry> entries_;
};

}  // namespace zarvel
