#include "app/db/search_index/row_list.h"

#include <algorithm>

#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

[[noreturn]] void damaged() {
    throw DamagedDatabase("a word list of the search index does not hang together");
}

}  // namespace

void appendListNumber(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

std::uint64_t readListNumber(std::string_view list, std::size_t& at) {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= list.size()) damaged();
        const auto b = static_cast<unsigned char>(list[at++]);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
    damaged();
}

void RowListWriter::add(std::int64_t rowid) {
    const auto u = static_cast<std::uint64_t>(rowid);
    if (empty_) {
        // Zig-zag: small negative and positive numbers both stay short.
        appendListNumber(bytes_, (u << 1) ^ static_cast<std::uint64_t>(rowid >> 63));
        empty_ = false;
    } else if (u != last_) {
        appendListNumber(bytes_, u - last_);
    }
    last_ = u;
}

bool RowListReader::next(std::int64_t& row) {
    if (at_ >= list_.size()) return false;
    if (at_ == 0) {
        const std::uint64_t z = readListNumber(list_, at_);
        last_ = (z >> 1) ^ (~(z & 1) + 1);
    } else {
        const std::uint64_t gap = readListNumber(list_, at_);
        // Each next row is greater, within the 64 bits.
        if (gap == 0 || static_cast<std::int64_t>(last_ + gap) <= static_cast<std::int64_t>(last_))
            damaged();
        last_ += gap;
    }
    row = static_cast<std::int64_t>(last_);
    return true;
}

std::vector<std::int64_t> decodeRowList(std::string_view list) {
    std::vector<std::int64_t> rows;
    rows.reserve(rowListSize(list));
    RowListReader reader(list);
    for (std::int64_t row = 0; reader.next(row);) rows.push_back(row);
    return rows;
}

std::size_t rowListSize(std::string_view list) {
    return static_cast<std::size_t>(std::count_if(
        list.begin(), list.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

std::vector<std::int64_t> unionOfRows(const std::vector<std::vector<std::int64_t>>& lists) {
    if (lists.empty()) return {};
    if (lists.size() == 1) return lists[0];
    std::size_t total = 0;
    std::int64_t low = lists[0].empty() ? 0 : lists[0].front();
    std::int64_t high = low;
    for (const std::vector<std::int64_t>& rows : lists) {
        if (rows.empty()) continue;
        total += rows.size();
        low = std::min(low, rows.front());
        high = std::max(high, rows.back());
    }
    std::vector<std::int64_t> out;
    const std::uint64_t span = std::uint64_t(high) - std::uint64_t(low);
    // Rowids close together: one bit each; else sorted.
    if (span / 64 <= total * 4) {
        std::vector<std::uint64_t> bits(span / 64 + 1, 0);
        for (const std::vector<std::int64_t>& rows : lists) {
            for (const std::int64_t r : rows) {
                const std::uint64_t at = std::uint64_t(r) - std::uint64_t(low);
                bits[at / 64] |= std::uint64_t(1) << (at % 64);
            }
        }
        for (std::size_t w = 0; w < bits.size(); ++w) {
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                const auto bit = std::uint64_t(__builtin_ctzll(word));
                out.push_back(std::int64_t(std::uint64_t(low) + w * 64 + bit));
            }
        }
        return out;
    }
    out.reserve(total);
    for (const std::vector<std::int64_t>& rows : lists)
        out.insert(out.end(), rows.begin(), rows.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace zarvel::db
