#pragma once

#include <memory>

#include <mdbtools.h>

namespace zarvel::db {

// libmdb's objects, each freed the way libmdb wants. Included in place of <mdbtools.h>, whose
// GLib headers, read inside its extern "C", need the C++ library's headers read first.

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
struct GFreer {
    void operator()(char* p) const { g_free(p); }
};
using AccessFile = std::unique_ptr<MdbHandle, MdbCloser>;
using AccessTable = std::unique_ptr<MdbTableDef, TableFreer>;
using GString = std::unique_ptr<char, GFreer>;

// Row offsets on a data page carry flags in their top bits.
constexpr int kRowOffsetMask = 0x1fff;

}  // namespace zarvel::db
