#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "app/db/access_column.h"
#include "app/db/access_long_value.h"
#include "app/db/access_value.h"
#include "app/db/import_progress.h"
#include "app/db/libmdb.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

class Jet3Text;

// Copies one table of an Access file into a SQLite table of the same name and columns, each
// row with its stored order as its rowid. Every failure names the table and the file and is
// Damaged.
class TableCopier {
public:
    // `jet3` reads the text of a Jet 3 file; null for later versions.
    TableCopier(MdbHandle* mdb, MdbTableDef* table, sqlite3* db,
                const std::filesystem::path& access, Jet3Text* jet3);

    std::vector<std::string> columnNames() const;

    // The table in the copy, each column with the SQLite type of its values.
    void createTable();

    // Every row, told to `progress` every few thousand and at the end; returns how many.
    std::uint64_t copyRows(const ImportProgress& progress);

private:
    [[noreturn]] void fail(const std::string& why) const;
    void copyCurrentRow(std::uint64_t rowNumber);
    std::string_view valueBytes(const MdbColumn& col, const MdbField& field,
                                std::uint64_t rowNumber) const;
    std::optional<AccessValue> valueOf(std::size_t index, const MdbField& field,
                                       std::uint64_t rowNumber);
    std::optional<AccessValue> resultOf(std::size_t index, std::string_view stored,
                                        std::uint64_t rowNumber);
    std::string_view longValue(const MdbColumn& col, std::string_view stored,
                               std::uint64_t rowNumber);

    MdbHandle* mdb_;
    MdbTableDef* table_;
    sqlite3* db_;
    const std::filesystem::path& access_;
    std::string name_;
    std::vector<const MdbColumn*> columns_;
    std::vector<ColumnReading> readings_;
    std::vector<bool> warned_;
    std::vector<MdbField> fields_;
    // Each column's text or bytes, bound until the row is written.
    std::vector<std::string> buffers_;
    std::string scratch_;
    ValueDecoder decoder_;
    LongValues longValues_;
    Statement insert_;
};

}  // namespace zarvel::db
