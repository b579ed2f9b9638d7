#include "app/db/access_table_copier.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"
#include "app/db/libmdb.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kProgressStep = 4096;

// Binds by reference: the value's text or bytes must stay until the row is written.
void bindValue(sqlite3_stmt* stmt, int param, const std::optional<AccessValue>& value) {
    if (!value) {
        sqlite3_bind_null(stmt, param);
        return;
    }
    // A null pointer would bind Null: an empty text stays an empty text.
    const char* data = value->bytes.data() != nullptr ? value->bytes.data() : "";
    switch (value->kind) {
        case AccessValue::Kind::Integer:
            sqlite3_bind_int64(stmt, param, value->integer);
            return;
        case AccessValue::Kind::Real:
            sqlite3_bind_double(stmt, param, value->real);
            return;
        case AccessValue::Kind::Text:
            sqlite3_bind_text64(stmt, param, data, value->bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
            return;
        case AccessValue::Kind::Blob:
            sqlite3_bind_blob64(stmt, param, data, value->bytes.size(), SQLITE_STATIC);
            return;
    }
}

}  // namespace

TableCopier::TableCopier(MdbHandle* mdb, MdbTableDef* table, sqlite3* db, const fs::path& access,
                         Jet3Text* jet3)
    : mdb_(mdb),
      table_(table),
      db_(db),
      access_(access),
      name_(table->name),
      decoder_(jet3),
      longValues_(mdb) {
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columns_.push_back(col);
        readings_.push_back(readingOf(mdb, *col));
    }
    buffers_.resize(columns_.size());
    fields_.resize(columns_.size());
    warned_.resize(columns_.size());
}

std::vector<std::string> TableCopier::columnNames() const {
    std::vector<std::string> names;
    for (const MdbColumn* col : columns_) names.emplace_back(col->name);
    return names;
}

void TableCopier::createTable() {
    if (columns_.empty()) fail("it has no columns");
    // Access names every column, each differently whatever the case.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string_view name = columns_[i]->name;
        if (name.empty()) fail("a column has no name; the file is damaged");
        for (std::size_t j = 0; j < i; ++j) {
            if (text::equalsIgnoringAsciiCase(columns_[j]->name, name))
                fail("two columns are named \"" + std::string(name) + "\"; the file is damaged");
        }
    }
    std::string sql = "CREATE TABLE " + quotedName(name_) + " (";
    std::string insert = "INSERT INTO " + quotedName(name_) + " (";
    std::string values;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const char* sep = i == 0 ? "" : ", ";
        sql += sep + quotedName(columns_[i]->name) + " " + sqliteTypeOf(readings_[i].type);
        insert += sep + quotedName(columns_[i]->name);
        values += i == 0 ? "?" : ", ?";
    }
    sql += ")";
    insert += ") VALUES (" + values + ")";
    execute(db_, sql);
    insert_ = prepare(db_, insert);
}

std::uint64_t TableCopier::copyRows(const ImportProgress& progress) {
    const std::uint64_t total = table_->num_rows;
    std::uint64_t done = 0;
    mdb_rewind_table(table_);
    while (mdb_fetch_row(table_) != 0) {
        ++done;
        copyCurrentRow(done);
        if (progress && done % kProgressStep == 0) progress(name_, done, std::max(total, done));
    }
    // Fewer rows than the table's own count is damage. More is not: Access leaves the
    // count stale at times.
    if (done < total) {
        fail("only " + std::to_string(done) + " of its " + std::to_string(total) +
             " rows can be read; the file is damaged");
    }
    if (progress) progress(name_, done, done);
    return done;
}

void TableCopier::fail(const std::string& why) const {
    throw Failure("Cannot read the table \"" + name_ + "\" of the Access database " +
                      access_.string() + ": " + why,
                  Failure::Kind::Damaged);
}

// mdb_fetch_row has just read the row on the current page; it only reports values through
// bound text buffers, which cannot tell Null from an empty text and are cut at the bind
// size. So the row is taken apart again here, where each field says whether it is Null.
void TableCopier::copyCurrentRow(std::uint64_t rowNumber) {
    int start = 0;
    std::size_t size = 0;
    if (table_->cur_row == 0 || mdb_find_row(mdb_, int(table_->cur_row) - 1, &start, &size) != 0) {
        fail("row " + std::to_string(rowNumber) + " cannot be found on its page");
    }
    const int cracked = mdb_crack_row(table_, start & kRowOffsetMask, size, fields_.data());
    if (cracked < 0) fail("row " + std::to_string(rowNumber) + " is damaged");
    sqlite3_stmt* stmt = insert_.get();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const MdbField& field = fields_[i];
        const auto index = static_cast<std::size_t>(field.colnum);
        if (index >= columns_.size()) fail("row " + std::to_string(rowNumber) + " is damaged");
        bindValue(stmt, int(index) + 1, valueOf(index, field, rowNumber));
    }
    check(sqlite3_step(stmt), db_, "Cannot write a row of the table \"" + name_ + "\"");
    sqlite3_reset(stmt);
}

// Where a value's bytes lie on the current page; one said to reach beyond it is damage.
std::string_view TableCopier::valueBytes(const MdbColumn& col, const MdbField& field,
                                         std::uint64_t rowNumber) const {
    if (field.start < 0 || field.siz < 0 || field.start + field.siz > mdb_->fmt->pg_size) {
        fail("the value of column \"" + std::string(col.name) + "\" in row " +
             std::to_string(rowNumber) + " lies outside its page");
    }
    return {reinterpret_cast<const char*>(mdb_->pg_buf) + field.start,
            static_cast<std::size_t>(field.siz)};
}

// The value of the column at `index` in the current row; none for Null.
std::optional<AccessValue> TableCopier::valueOf(std::size_t index, const MdbField& field,
                                                std::uint64_t rowNumber) {
    const MdbColumn& col = *columns_[index];
    const ColumnReading& reading = readings_[index];
    // A yes/no column keeps its value in the null mask, so it is never Null.
    if (col.col_type == MDB_BOOL && !reading.calculated) {
        return AccessValue::ofInteger(field.is_null ? 0 : 1);
    }
    if (field.is_null) return std::nullopt;
    std::string_view bytes = valueBytes(col, field, rowNumber);
    if (reading.calculated) return resultOf(index, bytes, rowNumber);
    std::string& buffer = buffers_[index];
    if (reading.type == MDB_NUMERIC) {
        // libmdb knows which byte of the column's definition is the scale.
        const GString digits(mdb_numeric_to_string(mdb_, field.start, col.col_scale, col.col_prec));
        buffer = digits ? digits.get() : "";
        return numberValue(buffer);
    }
    if (reading.type == MDB_MEMO || reading.type == MDB_OLE) {
        bytes = longValue(col, bytes, rowNumber);
    }
    if (auto value = decoder_.decode(reading.type, bytes, buffer)) return value;
    fail("the value of column \"" + std::string(col.name) + "\" in row " +
         std::to_string(rowNumber) + " is too short");
}

// A calculated column's value as the type of its result. One that cannot be read that way
// becomes Null, with a warning once for the column, rather than bytes passed off as text.
std::optional<AccessValue> TableCopier::resultOf(std::size_t index, std::string_view stored,
                                                 std::uint64_t rowNumber) {
    const MdbColumn& col = *columns_[index];
    const int type = readings_[index].type;
    if (canBeResult(type)) {
        if (type == MDB_MEMO) stored = longValue(col, stored, rowNumber);
        if (const auto result = calculatedResult(stored)) {
            if (auto value = decoder_.decode(type, *result, buffers_[index])) return value;
        }
    }
    if (!warned_[index]) {
        warned_[index] = true;
        messages::error("the calculated column \"" + std::string(col.name) + "\" of the table \"" +
                        name_ + "\" holds a result that cannot be read (first in row " +
                        std::to_string(rowNumber) + "); such values are left empty");
    }
    return std::nullopt;
}

// The data of a memo or OLE value, kept until the next one is read.
std::string_view TableCopier::longValue(const MdbColumn& col, std::string_view stored,
                                        std::uint64_t rowNumber) {
    if (const char* why = longValues_.read(stored, scratch_)) {
        fail("the long value of column \"" + std::string(col.name) + "\" in row " +
             std::to_string(rowNumber) + " " + why);
    }
    return scratch_;
}

}  // namespace zarvel::db
