#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/libmdb.h"

namespace zarvel::db {

// The data of memo and OLE values. Their row keeps a 12-byte header (length and flags, then
// where the data is), the data either inline after it, in one row of a long-value page, or in
// a chain of such rows each starting with the address of the next. libmdb's own reader cuts
// memos at its bind size and hides broken chains, so the chain is followed here.
class LongValues {
public:
    explicit LongValues(MdbHandle* mdb) : mdb_(mdb) {}

    // The data of the value whose row keeps `stored`, into `out`. Null when it is whole, else
    // why it is not, to follow "the long value of ... ".
    const char* read(std::string_view stored, std::string& out);

private:
    // Long-value pages are read through libmdb and kept for a while: the values of
    // neighbouring rows mostly share a page, which libmdb would read again for each.
    struct Page {
        std::uint32_t number = 0;
        std::uint64_t used = 0;
        std::vector<unsigned char> bytes;
    };

    // Row `pgRow & 0xff` of page `pgRow >> 8`; false when it is not there.
    bool row(std::uint32_t pgRow, const unsigned char*& data, std::size_t& size);
    const Page* find(std::uint32_t number);

    MdbHandle* mdb_;
    std::array<Page, 8> pages_;
    std::uint64_t clock_ = 0;
};

}  // namespace zarvel::db
