#pragma once

#include "app/db/libmdb.h"

namespace zarvel::db {

// How a column's values are read: as its own type, or, for a calculated column, as the type
// of its result, which Access keeps in the column's ResultType property (the column itself
// says text, long or double whatever the result).
struct ColumnReading {
    int type = 0;  // MDB_*
    bool calculated = false;
};

ColumnReading readingOf(MdbHandle* mdb, const MdbColumn& col);

// Whether a calculated column can hold a result of Access type `type`: not an OLE object,
// binary data, an attachment or a type this reader does not know.
bool canBeResult(int type);

// The SQLite type of the copy's column for Access type `type`: INTEGER, REAL, TEXT or BLOB.
const char* sqliteTypeOf(int type);

}  // namespace zarvel::db
