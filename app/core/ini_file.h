#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel {

// A settings file with the rules of Windows INI files: "[section]" lines open sections,
// "key=value" lines follow; section and key names ignore letter case, values lose the spaces
// around them and keep at most 2047 characters. The first of two equal names wins.
class IniFile {
public:
    static constexpr std::size_t kMaxValueCharacters = 2047;

    // A file that does not exist reads as an empty one.
    static IniFile load(const std::filesystem::path& path);
    static IniFile parse(std::string_view text);

    // The empty text when the section or key is missing.
    std::string value(std::string_view section, std::string_view key) const;
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

private:
    struct Entry {
        std::string section;  // lower case
        std::string key;      // lower case
        std::string value;
    };
    std::vector<Entry> entries_;
};

}  // namespace zarvel
