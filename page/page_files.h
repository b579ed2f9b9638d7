#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvel::page {

// Writes a page file whole, in Windows-1256 with character references for what it lacks. The
// text goes to a temporary file beside the target first, so a failed write never leaves half
// a page behind.
void SaveToFile(const std::filesystem::path& file, std::string_view text);

// Reads a page file whole and decodes it from Windows-1256.
std::string LoadFromFile(const std::filesystem::path& file);

// The same two for bytes already in Windows-1256. A file that already holds exactly these
// bytes (a page of ours, mode 0644) is left as it is.
void SaveBytesToFile(const std::filesystem::path& file, std::string_view bytes);
std::string LoadBytesFromFile(const std::filesystem::path& file);

}  // namespace zarvel::page
