#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/jet_sql.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

class Database;

// A query object with the contract the page builders rely on:
//  - the row count is exact right after opening, before any row is read;
//  - moving forward by n stops at the end, which then reports end of data; 0 stays;
//  - a field read as text gives "" for Null, read as a number 0 for Null; a value converted
//    to text fails on Null.
// Rows are read lazily: a large move skips rows inside the engine without reading them, so a
// page of 20 titles never reads every answer of the listing.
class Query {
public:
    explicit Query(const Database& db);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Replaces the SQL text (Access dialect) and its parameters; closes an open result.
    void setSql(std::string jetSql);
    const std::string& sql() const { return sql_; }

    // A value for the next "?" of the SQL text; it never changes the form of the query.
    void addParameter(std::string value);

    // A statement (Access dialect) that counts the rows of the query with the same parameters,
    // for a query whose own form would make the engine read every row in full to count them.
    // Without one, the query's rows are counted.
    void setCountSql(std::string jetSql) { countSql_ = std::move(jetSql); }

    const Database& database() const { return db_; }

    void open();
    void close();
    bool isOpen() const { return open_; }

    std::int32_t recordCount() const;
    bool eof() const;
    void next();
    void moveBy(std::int32_t n);

    // A column of a statement on a row, read as valueAsText reads it; nothing for Null.
    static std::optional<std::string> textOf(sqlite3_stmt* stmt, int column);

    std::string fieldAsText(std::string_view column);
    std::int32_t fieldAsInteger(std::string_view column);
    std::string valueAsText(std::string_view column);

private:
    struct Value {
        int type = 0;  // SQLITE_NULL, SQLITE_INTEGER, ...
        std::int64_t integer = 0;
        double real = 0;
        std::string bytes;
    };
    using Row = std::vector<Value>;

    static Value readValue(sqlite3_stmt* stmt, int column);
    static std::string asText(Value v);
    // A statement of the text with the query's parameters, the form's values and, when given,
    // one number after them.
    Statement bound(const std::string& sql, const ReusableSql& form, std::int64_t extra = -1) const;
    int columnIndex(std::string_view column) const;
    Value current(std::string_view column);
    void positionStatement();

    const Database& db_;
    std::string sql_;
    ReusableSql engine_;
    std::string countSql_;
    std::vector<std::string> parameters_;

    bool open_ = false;
    std::vector<std::string> columns_;
    std::vector<Row> buffered_;  // the first rows, read at opening
    std::int64_t count_ = 0;
    std::int64_t position_ = 0;  // 0-based; count_ means end of data

    Statement live_;             // reads the rows past the buffered ones
    std::string liveSql_;        // its text, under which it goes back to the database
    std::int64_t liveRow_ = -1;  // the row live_ sits on
};

}  // namespace zarvel::db
