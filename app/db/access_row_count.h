#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zarvel::db {

// The number of rows that the Access file's own table definition records, read without
// copying anything; nothing when the file has no such table. The file is opened read-only.
std::optional<std::uint64_t> accessRowCount(const std::filesystem::path& access,
                                            const std::string& table);

}  // namespace zarvel::db
