#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::db {

// The numbers of the lists: seven bits a byte, the lowest first, the high bit set on all but
// the last byte. Reading one past the end, or one longer than 64 bits, throws DamagedDatabase.
void appendListNumber(std::string& out, std::uint64_t v);
std::uint64_t readListNumber(std::string_view list, std::size_t& at);

// A list of rowids in ascending order, as the index's word lists keep it: the first rowid, then
// the gap to each next one, each a variable-length number of seven bits a byte (the first
// zig-zagged, since rowids may be negative). A common word's list of 100,000 rows takes 100 KB.
class RowListWriter {
public:
    // Appends `rowid`, which is greater than the last one appended; a repeat is ignored.
    void add(std::int64_t rowid);
    const std::string& bytes() const { return bytes_; }
    std::string release() { return std::move(bytes_); }

private:
    std::string bytes_;
    std::uint64_t last_ = 0;
    bool empty_ = true;
};

// The rows of a list, one at a time. A list that does not hang together throws DamagedDatabase.
class RowListReader {
public:
    explicit RowListReader(std::string_view list) : list_(list) {}
    // The next row; false at the end.
    bool next(std::int64_t& row);

private:
    std::string_view list_;
    std::size_t at_ = 0;
    std::uint64_t last_ = 0;
};

// The rows of a list. A list that does not hang together throws DamagedDatabase.
std::vector<std::int64_t> decodeRowList(std::string_view list);

// How many rows a list holds, without decoding it: each number ends in a byte below 0x80.
std::size_t rowListSize(std::string_view list);

// The rows of ascending lists together, each once, in order.
std::vector<std::int64_t> unionOfRows(const std::vector<std::vector<std::int64_t>>& lists);

}  // namespace zarvel::db
