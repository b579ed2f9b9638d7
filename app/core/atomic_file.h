#pragma once

#include <filesystem>
#include <string_view>

namespace zarvel {

// Writes `bytes` as the whole of `file`: into a temporary file beside it, flushed to the disk,
// then renamed over it, so that a crash or a full disk leaves the old file or the new one, never
// half of one. The folder is made when it is missing. A failure names the file.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace zarvel
