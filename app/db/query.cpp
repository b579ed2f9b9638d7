/*
 * Runs one SQL query and serves its rows through a forward-moving position: the first 32 rows stay
 * in memory, and later ones are fetched only when a field of theirs is read. Callers use setSql,
 * then add parameters and a count statement if needed, then open, then read and move. next and
 * moveBy change only position_; the statement in live_ catches up in positionStatement, which
 * current calls for rows past the buffer. The database is held by reference, so it must outlive
 * the query.
 */
#include "app/db/query.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app/core/failure.h"
#include "app/core/text_rules.h"
#include "app/db/database.h"

namespace zarvel::db {

namespace {

// Rows read in full at opening. Small results (child lists, menu tests) need nothing more;
// a larger one costs one count query besides.
constexpr std::int64_t kBufferedRows = 32;

// A move longer than this restarts the statement at an offset instead of stepping row by row.
constexpr std::int64_t kStepLimit = 64;

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3, and 2.0 gives 2. The
// longest results, such as -1.23456789012345e-308, have 22 characters and fit the buffer.
std::string formatReal(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

}  // namespace

Query::Query(const Database& db) : db_(db) {}

Query::Value Query::readValue(sqlite3_stmt* stmt, int c) {
    Value v;
    v.type = sqlite3_column_type(stmt, c);
    if (v.type == SQLITE_INTEGER) {
        v.integer = sqlite3_column_int64(stmt, c);
    } else if (v.type == SQLITE_FLOAT) {
        v.real = sqlite3_column_double(stmt, c);
    } else if (v.type != SQLITE_NULL) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        // SQLite gives a null pointer for a zero-length blob, and a string must not be assigned
        // from null. The explicit length keeps zero bytes inside the value.
        v.bytes.assign(p == nullptr ? "" : p,
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
    }
    return v;
}

std::string Query::asText(Value v) {
    switch (v.type) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return std::to_string(v.integer);
        case SQLITE_FLOAT:
            return formatReal(v.real);
        default:
            return std::move(v.bytes);
    }
}

Query::~Query() {
    close();
}

void Query::setSql(std::string jetSql) {
    close();
    sql_ = std::move(jetSql);
    // Both belong to the old text: a kept count statement would give a wrong row count, and kept
    // values would take the places of the new ones.
    countSql_.clear();
    parameters_.clear();
}

void Query::addParameter(std::string value) {
    parameters_.push_back(std::move(value));
}

Statement Query::bound(const std::string& sql, const ReusableSql& form, std::int64_t extra) const {
    Statement stmt = db_.statement(sql);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because live_ can outlast this call while
        // parameters_ grows.
        check(sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), parameters_[i].data(),
                                static_cast<int>(parameters_[i].size()), SQLITE_TRANSIENT),
              db_.handle(), "Cannot bind a query parameter");
    }
    // With firstValue 3 and two values, they take places 3 and 4 and extra takes 5, the number
    // positionStatement writes after OFFSET. A negative extra means none; 0 is bound.
    int at = form.firstValue;
    for (const std::int64_t v : form.values) sqlite3_bind_int64(stmt.get(), at++, v);
    if (extra >= 0) sqlite3_bind_int64(stmt.get(), at, extra);
    return stmt;
}

void Query::open() {
    close();
    engine_ = db_.reusableSql(sql_);
    Statement stmt = bound(engine_.sql, engine_);
    const int columnCount = sqlite3_column_count(stmt.get());
    columns_.clear();
    for (int c = 0; c < columnCount; ++c) columns_.emplace_back(sqlite3_column_name(stmt.get(), c));

    bool more = false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        // Tested before the row is stored, so a result of exactly 32 rows ends the loop with more
        // still false and needs no count query; a 33rd row sets it.
        if (static_cast<std::int64_t>(buffered_.size()) == kBufferedRows) {
            more = true;  // the statement now sits on the first row past the buffer
            break;
        }
        Row row(static_cast<std::size_t>(columnCount));
        for (int c = 0; c < columnCount; ++c)
            row[static_cast<std::size_t>(c)] = readValue(stmt.get(), c);
        buffered_.push_back(std::move(row));
    }
    check(rc, db_.handle(), "Query failed \"" + sql_ + "\"");

    if (more) {
        // Without the stored order the engine can count from an index alone, where the
        // ordered form would read every row in full.
        const ReusableSql counting =
            db_.reusableSql(countSql_.empty() ? sql_ : countSql_, RowOrder::Any);
        const std::string countText =
            countSql_.empty() ? "SELECT count(*) FROM (" + counting.sql + ")" : counting.sql;
        Statement counter = bound(countText, counting);
        check(sqlite3_step(counter.get()), db_.handle(), "Query failed \"" + sql_ + "\"");
        count_ = sqlite3_column_int64(counter.get(), 0);
        db_.giveBack(countText, std::move(counter));
        live_ = std::move(stmt);
        liveSql_ = engine_.sql;
        liveRow_ = kBufferedRows;
    } else {
        count_ = static_cast<std::int64_t>(buffered_.size());
        db_.giveBack(engine_.sql, std::move(stmt));
    }
    position_ = 0;
    open_ = true;
}

void Query::close() {
    open_ = false;
    db_.giveBack(liveSql_, std::move(live_));
    live_.reset();
    liveRow_ = -1;
    buffered_.clear();
    columns_.clear();
    count_ = 0;
    position_ = 0;
}

std::int32_t Query::recordCount() const {
    if (!open_) throw Failure("The query is not open: " + sql_);
    if (count_ > std::numeric_limits<std::int32_t>::max()) {
        throw Failure("The query has too many rows: " + sql_);
    }
    return static_cast<std::int32_t>(count_);
}

bool Query::eof() const {
    return !open_ || position_ >= count_;
}

void Query::next() {
    if (!open_) throw Failure("The query is not open: " + sql_);
    if (position_ < count_) ++position_;
}

void Query::moveBy(std::int32_t n) {
    if (!open_) throw Failure("The query is not open: " + sql_);
    if (n < 0) throw Failure("The query moves forward only: " + sql_);
    // The sum is 64-bit, so it cannot overflow; with 50 rows, moving 20 from position 40 stops at
    // 50, the end.
    position_ = std::min(position_ + n, count_);
}

void Query::positionStatement() {
    // After opening, live_ sits on row 32: a read at row 90 takes 58 steps, but one at row 100
    // would take 68, over the limit of 64, and restarts at offset 100. A row missing since the
    // count throws instead of passing for the end of data.
    if (live_ != nullptr && liveRow_ <= position_ && position_ - liveRow_ <= kStepLimit) {
        while (liveRow_ < position_) {
            const int rc = sqlite3_step(live_.get());
            check(rc, db_.handle(), "Query failed \"" + sql_ + "\"");
            if (rc != SQLITE_ROW) throw Failure("The query's rows changed while it was read");
            ++liveRow_;
        }
        return;
    }
    db_.giveBack(liveSql_, std::move(live_));
    // A numbered form takes the offset as a bound value, so its text is the same for every
    // position; otherwise the offset is written into the text. LIMIT -1 means no limit and is
    // there because SQLite accepts OFFSET only after LIMIT.
    if (engine_.numbered) {
        liveSql_ = "SELECT * FROM (" + engine_.sql + ") LIMIT -1 OFFSET ?" +
                   std::to_string(engine_.firstValue + static_cast<int>(engine_.values.size()));
        live_ = bound(liveSql_, engine_, position_);
    } else {
        liveSql_ =
            "SELECT * FROM (" + engine_.sql + ") LIMIT -1 OFFSET " + std::to_string(position_);
        live_ = bound(liveSql_, engine_);
    }
    const int rc = sqlite3_step(live_.get());
    check(rc, db_.handle(), "Query failed \"" + sql_ + "\"");
    if (rc != SQLITE_ROW) throw Failure("The query's rows changed while it was read");
    liveRow_ = position_;
}

int Query::columnIndex(std::string_view column) const {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (text::equalsIgnoringAsciiCase(columns_[c], column)) return static_cast<int>(c);
    }
    throw Failure("Field '" + std::string(column) + "' not found in \"" + sql_ + "\"");
}

Query::Value Query::current(std::string_view column) {
    if (eof()) throw Failure("The query has no current row: " + sql_);
    // The column is looked up before the statement moves, so an unknown name fails without reading
    // further rows.
    const int c = columnIndex(column);
    if (position_ < static_cast<std::int64_t>(buffered_.size())) {
        return buffered_[static_cast<std::size_t>(position_)][static_cast<std::size_t>(c)];
    }
    positionStatement();
    return readValue(live_.get(), c);
}

std::optional<std::string> Query::textOf(sqlite3_stmt* stmt, int column) {
    Value v = readValue(stmt, column);
    if (v.type == SQLITE_NULL) return std::nullopt;
    return asText(std::move(v));
}

std::string Query::fieldAsText(std::string_view column) {
    return asText(current(column));
}

std::int32_t Query::fieldAsInteger(std::string_view column) {
    const Value v = current(column);
    std::int64_t n = 0;
    switch (v.type) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            n = v.integer;
            break;
        case SQLITE_FLOAT:
            // Checked before rounding, since llround has no defined result outside its range;
            // INT64_MAX then fails the range test below. Halves round away from zero: 2.5 gives 3
            // and -2.5 gives -3.
            if (!std::isfinite(v.real) || std::fabs(v.real) > 2147483647.0)
                n = INT64_MAX;
            else
                n = std::llround(v.real);
            break;
        default:
            return text::toInt32(v.bytes);
    }
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        throw Failure("The value of '" + std::string(column) + "' is not a 32-bit integer");
    }
    return static_cast<std::int32_t>(n);
}

std::string Query::valueAsText(std::string_view column) {
    Value v = current(column);
    if (v.type == SQLITE_NULL) {
        throw Failure("Could not convert the Null value of '" + std::string(column) +
                      "' into text (" + sql_ + ")");
    }
    return asText(std::move(v));
}

}  // namespace zarvel::db
