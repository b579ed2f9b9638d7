#pragma once

#include <cstdint>
#include <cstring>

namespace zarvel::db {

// Numbers as Access files keep them, the least significant byte first.

inline std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline std::uint64_t le64(const unsigned char* p) {
    return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
}

inline double leDouble(const unsigned char* p) {
    const std::uint64_t bits = le64(p);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace zarvel::db
