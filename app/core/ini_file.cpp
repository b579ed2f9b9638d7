#include "app/core/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"

namespace zarvel {

namespace {

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return is dropped only at the end, where a Windows line ending leaves it after
    // the split at "\n".
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A value ends where a ";" follows a blank: "gid   ; the subject's id" is "gid".
std::string_view withoutComment(std::string_view value) {
    // Starting at 1 leaves a ";" that directly follows the "=" in the value, and "a;b" stays whole
    // because no blank precedes the ";".
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
            return value.substr(0, i);
        }
    }
    return value;
}

// UTF-16 after its byte order mark, as Windows editors save "Unicode" text.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    // Holds the first half of a surrogate pair until the next unit arrives; 0 means that none is
    // waiting.
    char32_t high = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        const char32_t unit = bigEndian ? char32_t(b0 << 8 | b1) : char32_t(b1 << 8 | b0);
        if (high != 0) {
            const char32_t first = high;
            high = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                text::appendCodePoint(out, 0x10000 + ((first - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            // The waiting half had no partner. The current unit is still handled below, so a
            // character after a broken pair is not lost.
            text::appendCodePoint(out, text::kReplacementCharacter);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            text::appendCodePoint(out, text::kReplacementCharacter);
        } else {
            text::appendCodePoint(out, unit);
        }
    }
    // A half pair or a single odd byte at the end leaves one replacement character, so cut-off
    // text shows as damaged.
    if (high != 0 || bytes.size() % 2 != 0) text::appendCodePoint(out, text::kReplacementCharacter);
    return out;
}

// The settings as UTF-8, whichever of the encodings a settings file comes in.
std::string settingsText(std::string_view raw, const std::string& what) {
    if (raw.substr(0, 2) == "\xFF\xFE") return fromUtf16(raw.substr(2), false);
    if (raw.substr(0, 2) == "\xFE\xFF") return fromUtf16(raw.substr(2), true);
    if (raw.find('\0') != std::string_view::npos) {
        throw Failure(what +
                          " holds zero bytes, so it is not text in UTF-8 or the Windows code page:"
                          " UTF-16 without a byte order mark, or not a settings file at all."
                          " Save it as UTF-8",
                      Failure::Kind::Settings);
    }
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    // Text that is not UTF-8 is Windows-1256.
    return text::isValidUtf8(raw) ? std::string(raw) : text::decodeCp1256(raw);
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& path) {
    const std::string what = "The settings file " + path.string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return IniFile{};
        throw Failure(
            "Cannot read the settings file " + path.string() + ": " + std::strerror(errno),
            Failure::Kind::Settings);
    }
    if (S_ISDIR(st.st_mode))
        throw Failure(what + " is a folder, not a file", Failure::Kind::Settings);
    // A pipe would wait for a writer for ever and a device may never end.
    if (!S_ISREG(st.st_mode))
        throw Failure(what + " is not a regular file", Failure::Kind::Settings);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw Failure(
            "Cannot read the settings file " + path.string() + ": " + std::strerror(errno),
            Failure::Kind::Settings);
    }
    // Checked again on what was opened: the name may have been replaced meanwhile.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string bytes;
    int error = 0;
    char buf[16384];
    while (regular && bytes.size() <= kMaxFileBytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!regular) throw Failure(what + " is not a regular file", Failure::Kind::Settings);
    if (error != 0) {
        throw Failure(
            "Cannot read the settings file " + path.string() + ": " + std::strerror(error),
            Failure::Kind::Settings);
    }
    if (bytes.size() > kMaxFileBytes) {
        throw Failure(what + " is larger than " + std::to_string(kMaxFileBytes >> 20) +
                          " MB; a settings file is a few lines of text",
                      Failure::Kind::Settings);
    }
    return fromText(settingsText(bytes, what));
}

IniFile IniFile::parse(std::string_view raw) {
    return fromText(settingsText(raw, "The settings"));
}

IniFile IniFile::fromText(std::string_view rest) {
    IniFile file;
    std::string section;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = trimSpaces(rest.substr(0, eol));
        // A last line without a line break is still read: substr(0, npos) takes all that remains,
        // and rest then becomes empty and ends the loop.
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                // For "[Reader]" close is 7, so six characters are taken. Text after the "]" is
                // ignored, and a line without "]" leaves the previous section in force.
                section = text::lowerAscii(trimSpaces(line.substr(1, close - 1)));
            }
            continue;
        }
        // The first "=" splits the line, so a value may hold further ones, as an address with a
        // query does.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The comment is cut before trimming, so that the blanks in front of the ";" go as well.
        const std::string_view value = text::trim(withoutComment(line.substr(eq + 1)));
        // Keys above the first section line are stored under the empty section name. Repeated
        // names are stored too, but find stops at the first.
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

// Missing and empty look the same here; a caller that must tell them apart uses find.
std::string IniFile::value(std::string_view section, std::string_view key) const {
    return find(section, key).value_or(std::string{});
}

}  // namespace zarvel
