#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace zarvel::page {

// Writes a page file whole, in Windows-1256 with character references for what it lacks. The
// text goes to a temporary file beside the target first, so a failed write never leaves half
// a page behind.
void SaveToFile(const std::filesystem::path& file, std::string_view text);

// Reads a page file whole and decodes it from Windows-1256.
std::string LoadFromFile(const std::filesystem::path& file);

// What tells one state of a file from another without reading it: a change of its contents,
// its mode or its links gives another change time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;
    std::uint64_t links = 0;
    std::uint32_t owner = 0;
    std::timespec modified{};
    std::timespec changed{};

    bool operator==(const FileStamp& o) const;
};
FileStamp stampOf(const struct stat& st);
// Of the file a path names, following links; nothing when it cannot be read.
std::optional<FileStamp> stampOfFile(const std::filesystem::path& file);

// The same two for bytes already in Windows-1256. A file that already holds exactly these
// bytes (a page of ours, mode 0644) is left as it is, and its stamp returned; nothing is
// returned when the file was written.
std::optional<FileStamp> SaveBytesToFile(const std::filesystem::path& file, std::string_view bytes);
// `stamp`, when given, gets the stamp of the file as it was once read.
std::string LoadBytesFromFile(const std::filesystem::path& file, FileStamp* stamp = nullptr);

}  // namespace zarvel::page
