#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace zarvel::db {

// Reported while an Access file is read: the table being copied, rows done and rows in all.
using ImportProgress =
    std::function<void(std::string_view table, std::uint64_t done, std::uint64_t total)>;

}  // namespace zarvel::db
