#include "app/db/access_long_value.h"

#include <algorithm>

#include "app/db/libmdb.h"
#include "app/db/little_endian.h"

namespace zarvel::db {

const char* LongValues::read(std::string_view stored, std::string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(stored.data());
    const std::size_t size = stored.size();
    constexpr const char* kUnreadablePage = "points to a page that cannot be read";
    if (size == 0) return nullptr;  // zero-length value
    if (size < MDB_MEMO_OVERHEAD) return "has a short header";
    const std::uint32_t header = le32(p);
    const std::size_t length = header & 0x3fffffffU;
    std::uint32_t pgRow = le32(p + 4);
    if ((header & 0x80000000U) != 0) {
        out.assign(stored.data() + MDB_MEMO_OVERHEAD, std::min(length, size - MDB_MEMO_OVERHEAD));
    } else if ((header & 0x40000000U) != 0) {
        const unsigned char* data = nullptr;
        std::size_t len = 0;
        if (!row(pgRow, data, len)) return kUnreadablePage;
        out.assign(reinterpret_cast<const char*>(data), std::min(length, len));
    } else if ((header & 0xff000000U) == 0) {
        out.reserve(length);
        while (pgRow != 0 && out.size() < length) {
            const unsigned char* chunk = nullptr;
            std::size_t len = 0;
            if (!row(pgRow, chunk, len) || len <= 4) return kUnreadablePage;
            pgRow = le32(chunk);
            out.append(reinterpret_cast<const char*>(chunk) + 4,
                       std::min(len - 4, length - out.size()));
        }
    } else {
        return "has flags this reader does not know";
    }
    if (out.size() < length) return "is shorter than its header says";
    return nullptr;
}

bool LongValues::row(std::uint32_t pgRow, const unsigned char*& data, std::size_t& size) {
    const Page* page = find(pgRow >> 8);
    if (page == nullptr) return false;
    const auto pageSize = static_cast<std::size_t>(mdb_->fmt->pg_size);
    const std::size_t counts = mdb_->fmt->row_count_offset;
    const std::size_t index = pgRow & 0xff;
    const unsigned char* bytes = page->bytes.data();
    if (index >= le16(bytes + counts)) return false;
    const std::size_t start = le16(bytes + counts + 2 + 2 * index) & kRowOffsetMask;
    // Rows are stored from the end of the page backwards.
    const std::size_t end =
        index == 0 ? pageSize : le16(bytes + counts + 2 * index) & kRowOffsetMask;
    if (start > end || end > pageSize) return false;
    data = bytes + start;
    size = end - start;
    return true;
}

const LongValues::Page* LongValues::find(std::uint32_t number) {
    if (number == 0) return nullptr;
    ++clock_;
    Page* oldest = &pages_[0];
    for (Page& page : pages_) {
        if (page.number == number) {
            page.used = clock_;
            return &page;
        }
        if (page.used < oldest->used) oldest = &page;
    }
    // libmdb reads (and, for an encoded file, decodes) the page into its spare buffer.
    const auto pageSize = static_cast<std::size_t>(mdb_->fmt->pg_size);
    if (mdb_read_alt_pg(mdb_, number) != mdb_->fmt->pg_size) return nullptr;
    oldest->bytes.assign(mdb_->alt_pg_buf, mdb_->alt_pg_buf + pageSize);
    oldest->number = number;
    oldest->used = clock_;
    return oldest;
}

}  // namespace zarvel::db
