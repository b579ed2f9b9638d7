#include "app/db/access_value.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/db/access_date.h"
#include "app/db/jet4_text.h"
#include "app/db/jet_text.h"
#include "app/db/libmdb.h"
#include "app/db/little_endian.h"

namespace zarvel::db {

namespace {

// A single as the double of its shortest decimal form, the number Access shows: 2583.2092,
// not 2583.20922851562.
double leSingle(const unsigned char* p) {
    const std::uint32_t bits = le32(p);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    char buf[32];
    const auto written = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    if (written.ec == std::errc()) std::from_chars(buf, written.ptr, d);
    return d;
}

// A decimal number of a calculated column as text: a 16-bit length, the scale, a sign byte,
// then the magnitude, big-endian in groups that are each little-endian: one group of 4 bytes
// first when the length is not a multiple of 8, then groups of 8.
bool calculatedDecimal(std::string_view data, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < 4) return false;
    const std::size_t declared = le16(p);
    std::size_t bytes = (declared > 0 ? declared : data.size() - 2);
    if (bytes < 2) return false;
    bytes = std::min<std::size_t>((bytes - 2) / 4 * 4, 16);
    if (bytes + 4 > data.size()) return false;
    const unsigned scale = p[2];
    const bool negative = p[3] != 0;
    if (scale > 38) return false;
    __extension__ using Magnitude = unsigned __int128;
    Magnitude value = 0;
    std::size_t at = 4;
    if (bytes % 8 != 0) {
        value = le32(p + at);
        at += 4;
    }
    for (; at < 4 + bytes; at += 8) value = (value << 64) | le64(p + at);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    if (scale > 0) {
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    out.clear();
    if (negative && digits.find_first_not_of("0.") != std::string::npos) out = "-";
    out += digits;
    return true;
}

// The bytes a value of `type` takes at least; 0 for those of any length.
std::size_t leastSize(int type) {
    switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
            return 1;
        case MDB_INT:
            return 2;
        case MDB_LONGINT:
        case MDB_COMPLEX:
        case MDB_FLOAT:
            return 4;
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_DATETIME:
            return 8;
        case MDB_REPID:
            return 16;
        default:
            return 0;
    }
}

}  // namespace

std::optional<AccessValue> ValueDecoder::decode(int type, std::string_view bytes,
                                                std::string& buffer) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < leastSize(type)) return std::nullopt;
    switch (type) {
        case MDB_BOOL:
            return AccessValue::ofInteger(p[0] != 0 ? 1 : 0);
        case MDB_BYTE:
            return AccessValue::ofInteger(p[0]);
        case MDB_INT:
            return AccessValue::ofInteger(std::int16_t(le16(p)));
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return AccessValue::ofInteger(std::int32_t(le32(p)));
        case MDB_FLOAT:
            return AccessValue::ofReal(leSingle(p));
        case MDB_DOUBLE:
            return AccessValue::ofReal(leDouble(p));
        case MDB_MONEY:
            // A currency value is a 64-bit count of ten-thousandths.
            return AccessValue::ofReal(double(std::int64_t(le64(p))) / 10000.0);
        case MDB_DATETIME:
            buffer = dateText(leDouble(p));
            return AccessValue::ofText(buffer);
        case MDB_REPID: {
            const GString guid(mdb_uuid_to_string(p, 0));
            buffer = guid ? guid.get() : "";
            return AccessValue::ofText(buffer);
        }
        case MDB_NUMERIC:
            if (!calculatedDecimal(bytes, buffer)) return std::nullopt;
            return numberValue(buffer);
        case MDB_TEXT:
        case MDB_MEMO:
            decodeText(p, bytes.size(), buffer);
            return AccessValue::ofText(buffer);
        default:
            buffer.assign(bytes);
            return AccessValue::ofBlob(buffer);
    }
}

void ValueDecoder::decodeText(const unsigned char* p, std::size_t n, std::string& out) {
    if (jet3_ != nullptr) {
        jet3_->decode(p, n, out);
    } else {
        decodeJet4Text(p, n, out);
    }
}

AccessValue numberValue(const std::string& digits) {
    double value = 0;
    const char* end = digits.data() + digits.size();
    const auto r = std::from_chars(digits.data(), end, value);
    if (r.ec == std::errc() && r.ptr == end && !digits.empty()) return AccessValue::ofReal(value);
    return AccessValue::ofText(digits);
}

std::optional<std::string_view> calculatedResult(std::string_view stored) {
    // 16 bytes, the length of the result (32 bits), the result, 3 more bytes.
    constexpr std::size_t kLengthAt = 16;
    constexpr std::size_t kDataAt = 20;
    if (stored.size() < kDataAt) return std::nullopt;
    const std::uint32_t length =
        le32(reinterpret_cast<const unsigned char*>(stored.data()) + kLengthAt);
    return stored.substr(kDataAt, length);
}

}  // namespace zarvel::db
