#include "app/db/access_column.h"

#include <cstdint>

#include "app/core/text_rules.h"

namespace zarvel::db {

namespace {

// A property of a column as libmdb read it, or null.
const char* columnProperty(const MdbColumn& col, const char* name) {
    if (col.props == nullptr || col.props->hash == nullptr) return nullptr;
    return static_cast<const char*>(g_hash_table_lookup(col.props->hash, name));
}

}  // namespace

ColumnReading readingOf(MdbHandle* mdb, const MdbColumn& col) {
    ColumnReading r{col.col_type, false};
    // Calculated columns came with Access 2010; their expression is a property of theirs.
    if (mdb->f->jet_version < MDB_VER_ACCDB_2010) return r;
    const char* expression = columnProperty(col, "Expression");
    if (expression == nullptr || *expression == '\0') return r;
    r.calculated = true;
    std::int32_t type = 0;
    if (const char* result = columnProperty(col, "ResultType");
        result != nullptr && text::tryToInt32(result, type) && type != 0) {
        r.type = type;
    }
    return r;
}

bool canBeResult(int type) {
    switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_DATETIME:
        case MDB_REPID:
        case MDB_NUMERIC:
        case MDB_TEXT:
        case MDB_MEMO:
            return true;
        default:
            return false;
    }
}

const char* sqliteTypeOf(int type) {
    switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return "INTEGER";
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_NUMERIC:
            return "REAL";
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_DATETIME:
        case MDB_REPID:
            return "TEXT";
        default:
            return "BLOB";
    }
}

}  // namespace zarvel::db
