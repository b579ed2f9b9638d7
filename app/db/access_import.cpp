#include "app/db/access_import.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <utility>

#include <mdbtools.h>

#include "app/core/code_pages.h"
#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"
#include "app/db/cache_file.h"
#include "app/db/jet_text.h"
#include "app/db/sqlite_handle.h"
#include "app/db/stdout_guard.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kProgressStep = 4096;
// Row offsets on a data page carry flags in their top bits.
constexpr int kRowOffsetMask = 0x1fff;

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

std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint64_t le64(const unsigned char* p) {
    return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
}

double leDouble(const unsigned char* p) {
    const std::uint64_t bits = le64(p);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A single as the double of its shortest decimal form, the number Access shows: 2583.2092,
// not 2583.20922851562.
double leSingle(const unsigned char* p) {
    const std::uint32_t bits = le32(p);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    char buf[32];
    const auto written = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    if (written.ec == std::errc()) std::from_chars(buf, written.ptr, d);
    return d;
}

// The result of a calculated column (Access 2010 and later) is stored wrapped: 16 bytes, the
// length of the result (32 bits), the result, 3 more bytes.
constexpr std::size_t kCalculatedLengthAt = 16;
constexpr std::size_t kCalculatedDataAt = 20;

// The result inside a stored calculated value; false when the value is too short to hold one.
bool unwrapCalculated(std::string_view stored, std::string_view& result) {
    if (stored.size() < kCalculatedDataAt) return false;
    const std::uint32_t length =
        le32(reinterpret_cast<const unsigned char*>(stored.data()) + kCalculatedLengthAt);
    result = stored.substr(kCalculatedDataAt, length);
    return true;
}

// A decimal number of a calculated column as text: a 16-bit length, the scale, a sign byte,
// then the magnitude, big-endian in groups that are each little-endian: one group of 4 bytes
// first when the length is not a multiple of 8, then groups of 8.
bool calculatedDecimal(std::string_view data, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < 4) return false;
    const std::size_t declared = le16(p);
    std::size_t bytes = (declared > 0 ? declared : data.size() - 2);
    if (bytes < 2) return false;
    bytes = std::min<std::size_t>((bytes - 2) / 4 * 4, 16);
    if (bytes + 4 > data.size()) return false;
    const unsigned scale = p[2];
    const bool negative = p[3] != 0;
    if (scale > 38) return false;
    __extension__ using Magnitude = unsigned __int128;
    Magnitude value = 0;
    std::size_t at = 4;
    if (bytes % 8 != 0) {
        value = le32(p + at);
        at += 4;
    }
    for (; at < 4 + bytes; at += 8) value = (value << 64) | le64(p + at);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    if (scale > 0) {
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    out.clear();
    if (negative && digits.find_first_not_of("0.") != std::string::npos) out = "-";
    out += digits;
    return true;
}

// Writes UTF-16 code units as UTF-8 into a buffer sized for the worst case (three bytes a
// unit); a surrogate without its partner becomes U+FFFD.
class Utf8Writer {
public:
    explicit Utf8Writer(char* out) : begin_(out), out_(out) {}

    void unit(char16_t u) {
        if (high_ == 0) {
            // Most text is ASCII or Persian: one or two bytes.
            if (u < 0x80) {
                *out_++ = char(u);
                return;
            }
            if (u < 0x800) {
                out_[0] = char(0xC0 | (u >> 6));
                out_[1] = char(0x80 | (u & 0x3F));
                out_ += 2;
                return;
            }
        } else {
            const char16_t high = high_;
            high_ = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                put(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
                return;
            }
            put(0xFFFD);
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            high_ = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }

    // The bytes written.
    std::size_t finish() {
        if (high_ != 0) put(0xFFFD);
        high_ = 0;
        return std::size_t(out_ - begin_);
    }

private:
    void put(char32_t cp) {
        if (cp < 0x80) {
            *out_++ = char(cp);
        } else if (cp < 0x800) {
            *out_++ = char(0xC0 | (cp >> 6));
            *out_++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out_++ = char(0xE0 | (cp >> 12));
            *out_++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out_++ = char(0x80 | (cp & 0x3F));
        } else {
            *out_++ = char(0xF0 | (cp >> 18));
            *out_++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out_++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out_++ = char(0x80 | (cp & 0x3F));
        }
    }

    char* begin_;
    char* out_;
    char16_t high_ = 0;
};

// Text of Jet 4 and later is UTF-16LE, or "compressed" when it starts with FF FE: then single
// bytes stand for U+0001..U+00FF and a zero byte switches to UTF-16LE pairs and back.
void decodeUnicodeText(const unsigned char* p, std::size_t n, std::string& out) {
    // At most one unit a byte when compressed, three UTF-8 bytes a unit.
    out.resize(3 * n + 4);
    Utf8Writer writer(out.data());
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                writer.unit(p[i]);
                ++i;
            } else if (i + 1 < n) {
                writer.unit(char16_t(le16(p + i)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2) writer.unit(char16_t(le16(p + i)));
    }
    out.resize(writer.finish());
}

// Long-value pages (memo and OLE data), read through libmdb and kept for a while: the
// values of neighbouring rows mostly share a page, which libmdb would read again for each.
class LongValuePages {
public:
    explicit LongValuePages(MdbHandle* mdb) : mdb_(mdb) {}

    // Row `pgRow & 0xff` of page `pgRow >> 8`; false when it is not there.
    bool row(std::uint32_t pgRow, const unsigned char*& data, std::size_t& size) {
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

private:
    struct Page {
        std::uint32_t number = 0;
        std::uint64_t used = 0;
        std::vector<unsigned char> bytes;
    };

    const Page* find(std::uint32_t number) {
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

    MdbHandle* mdb_;
    std::array<Page, 8> pages_;
    std::uint64_t clock_ = 0;
};

enum class Affinity { Integer, Real, Text, Blob };

Affinity affinityOf(int type) {
    switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return Affinity::Integer;
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_NUMERIC:
            return Affinity::Real;
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_DATETIME:
        case MDB_REPID:
            return Affinity::Text;
        default:
            return Affinity::Blob;
    }
}

const char* affinityName(Affinity a) {
    switch (a) {
        case Affinity::Integer:
            return "INTEGER";
        case Affinity::Real:
            return "REAL";
        case Affinity::Text:
            return "TEXT";
        case Affinity::Blob:
            break;
    }
    return "BLOB";
}

// Days since 1899-12-30 as SQLite's date text, to the nearest second. Before that day the
// whole part counts the days back and the fraction is still the time of day: -1.25 is
// 1899-12-29 06:00.
std::string dateText(double days) {
    char buf[40];
    // The dates Access can hold, from the year 100 to 9999.
    if (std::isfinite(days) && days > -657435.0 && days < 2958466.0) {
        auto day = static_cast<std::int64_t>(days);
        auto seconds =
            static_cast<std::int64_t>(std::llround(std::fabs(days - double(day)) * 86400.0));
        if (seconds >= 86400) {
            seconds -= 86400;
            ++day;
        }
        constexpr std::int64_t kUnixEpoch = 25569;  // 1970-01-01
        const std::chrono::year_month_day date{
            std::chrono::sys_days{std::chrono::days{day - kUnixEpoch}}};
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), int(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
        return buf;
    }
    // Outside them: keep the stored number rather than lose it.
    const auto r = std::to_chars(buf, buf + sizeof buf, days);
    return std::string(buf, r.ptr);
}

// A property of a column as libmdb read it, or null.
const char* columnProperty(const MdbColumn& col, const char* name) {
    if (col.props == nullptr || col.props->hash == nullptr) return nullptr;
    return static_cast<const char*>(g_hash_table_lookup(col.props->hash, name));
}

// How a column's values are read: as its own type, or, for a calculated column, as the type
// of its result, which Access keeps in the column's ResultType property (the column itself
// says text, long or double whatever the result).
struct ColumnReading {
    int type = 0;
    bool calculated = false;
};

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

class TableCopier {
public:
    TableCopier(MdbHandle* mdb, MdbTableDef* table, sqlite3* db, const fs::path& access,
                Jet3Text* jet3)
        : mdb_(mdb),
          table_(table),
          db_(db),
          access_(access),
          name_(table->name),
          jet3_(jet3),
          pages_(mdb) {
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            columns_.push_back(col);
            readings_.push_back(readingOf(mdb, *col));
        }
        buffers_.resize(columns_.size());
        fields_.resize(columns_.size());
        warned_.resize(columns_.size());
    }

    std::vector<std::string> columnNames() const {
        std::vector<std::string> names;
        for (const MdbColumn* col : columns_) names.emplace_back(col->name);
        return names;
    }

    void createTable() {
        if (columns_.empty()) fail("it has no columns");
        std::string sql = "CREATE TABLE " + quotedName(name_) + " (";
        std::string insert = "INSERT INTO " + quotedName(name_) + " (";
        std::string values;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const char* sep = i == 0 ? "" : ", ";
            sql += sep + quotedName(columns_[i]->name) + " " +
                   affinityName(affinityOf(readings_[i].type));
            insert += sep + quotedName(columns_[i]->name);
            values += i == 0 ? "?" : ", ?";
        }
        sql += ")";
        insert += ") VALUES (" + values + ")";
        execute(db_, sql);
        insert_ = prepare(db_, insert);
    }

    std::uint64_t copyRows(const ImportProgress& progress) {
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

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw Failure("Cannot read the table \"" + name_ + "\" of the Access database " +
                          access_.string() + ": " + why,
                      Failure::Kind::Damaged);
    }

    // mdb_fetch_row has just read the row on the current page; it only reports values through
    // bound text buffers, which cannot tell Null from an empty text and are cut at the bind
    // size. So the row is taken apart again here, where each field says whether it is Null.
    void copyCurrentRow(std::uint64_t rowNumber) {
        int start = 0;
        std::size_t size = 0;
        if (table_->cur_row == 0 ||
            mdb_find_row(mdb_, int(table_->cur_row) - 1, &start, &size) != 0) {
            fail("row " + std::to_string(rowNumber) + " cannot be found on its page");
        }
        const int cracked = mdb_crack_row(table_, start & kRowOffsetMask, size, fields_.data());
        if (cracked < 0) fail("row " + std::to_string(rowNumber) + " is damaged");
        sqlite3_stmt* stmt = insert_.get();
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const MdbField& field = fields_[i];
            const auto index = static_cast<std::size_t>(field.colnum);
            if (index >= columns_.size()) fail("row " + std::to_string(rowNumber) + " is damaged");
            if (readings_[index].calculated) {
                bindCalculated(stmt, int(index) + 1, index, field, rowNumber);
            } else {
                bindValue(stmt, int(index) + 1, *columns_[index], field, buffers_[index],
                          rowNumber);
            }
        }
        check(sqlite3_step(stmt), db_, "Cannot write a row of the table \"" + name_ + "\"");
        sqlite3_reset(stmt);
    }

    // Where a value's bytes start on the current page; one said to reach beyond it is damage.
    const unsigned char* valueBytes(const MdbColumn& col, const MdbField& field,
                                    std::uint64_t rowNumber) const {
        if (field.start < 0 || field.siz < 0 || field.start + field.siz > mdb_->fmt->pg_size) {
            fail("the value of column \"" + std::string(col.name) + "\" in row " +
                 std::to_string(rowNumber) + " lies outside its page");
        }
        return mdb_->pg_buf + field.start;
    }

    void bindValue(sqlite3_stmt* stmt, int param, const MdbColumn& col, const MdbField& field,
                   std::string& buffer, std::uint64_t rowNumber) {
        // A yes/no column keeps its value in the null mask, so it is never Null.
        if (col.col_type == MDB_BOOL) {
            sqlite3_bind_int(stmt, param, field.is_null ? 0 : 1);
            return;
        }
        if (field.is_null) {
            sqlite3_bind_null(stmt, param);
            return;
        }
        const unsigned char* p = valueBytes(col, field, rowNumber);
        const auto size = static_cast<std::size_t>(field.siz);
        const auto needs = [&](std::size_t bytes) {
            if (size < bytes) {
                fail("the value of column \"" + std::string(col.name) + "\" in row " +
                     std::to_string(rowNumber) + " is too short");
            }
        };
        switch (col.col_type) {
            case MDB_BYTE:
                needs(1);
                sqlite3_bind_int(stmt, param, p[0]);
                return;
            case MDB_INT:
                needs(2);
                sqlite3_bind_int(stmt, param, std::int16_t(le16(p)));
                return;
            case MDB_LONGINT:
            case MDB_COMPLEX:
                needs(4);
                sqlite3_bind_int(stmt, param, std::int32_t(le32(p)));
                return;
            case MDB_FLOAT:
                needs(4);
                sqlite3_bind_double(stmt, param, leSingle(p));
                return;
            case MDB_DOUBLE:
                needs(8);
                sqlite3_bind_double(stmt, param, leDouble(p));
                return;
            case MDB_MONEY:
                // A currency value is a 64-bit count of ten-thousandths.
                needs(8);
                sqlite3_bind_double(stmt, param, double(std::int64_t(le64(p))) / 10000.0);
                return;
            case MDB_NUMERIC: {
                const GString text(
                    mdb_numeric_to_string(mdb_, field.start, col.col_scale, col.col_prec));
                buffer = text ? text.get() : "";
                bindNumber(stmt, param, buffer);
                return;
            }
            case MDB_DATETIME:
                needs(8);
                buffer = dateText(leDouble(p));
                bindText(stmt, param, buffer);
                return;
            case MDB_REPID: {
                needs(16);
                const GString text(mdb_uuid_to_string(mdb_->pg_buf, field.start));
                buffer = text ? text.get() : "";
                bindText(stmt, param, buffer);
                return;
            }
            case MDB_TEXT:
                decodeText(p, size, buffer);
                bindText(stmt, param, buffer);
                return;
            case MDB_MEMO:
                readLongValue(col, p, size, rowNumber, scratch_);
                decodeText(reinterpret_cast<const unsigned char*>(scratch_.data()), scratch_.size(),
                           buffer);
                bindText(stmt, param, buffer);
                return;
            case MDB_OLE:
                readLongValue(col, p, size, rowNumber, buffer);
                bindBlob(stmt, param, buffer);
                return;
            default:
                // Binary and any type this copy does not know: the stored bytes, unchanged.
                buffer.assign(reinterpret_cast<const char*>(p), size);
                bindBlob(stmt, param, buffer);
                return;
        }
    }

    // A calculated column's value as the type of its result. One that cannot be read that way
    // becomes Null, with a warning once for the column, rather than bytes passed off as text.
    void bindCalculated(sqlite3_stmt* stmt, int param, std::size_t index, const MdbField& field,
                        std::uint64_t rowNumber) {
        const MdbColumn& col = *columns_[index];
        std::string& buffer = buffers_[index];
        if (field.is_null) {
            sqlite3_bind_null(stmt, param);
            return;
        }
        const unsigned char* p = valueBytes(col, field, rowNumber);
        const auto size = static_cast<std::size_t>(field.siz);
        const int type = readings_[index].type;
        std::string_view stored(reinterpret_cast<const char*>(p), size);
        if (type == MDB_MEMO) {
            readLongValue(col, p, size, rowNumber, scratch_);
            stored = scratch_;
        }
        std::string_view data;
        if (unwrapCalculated(stored, data) && bindResult(stmt, param, type, data, buffer)) return;
        sqlite3_bind_null(stmt, param);
        if (!warned_[index]) {
            warned_[index] = true;
            messages::error("the calculated column \"" + std::string(col.name) +
                            "\" of the table \"" + name_ +
                            "\" holds a result that cannot be read (first in row " +
                            std::to_string(rowNumber) + "); such values are left empty");
        }
    }

    // False when `data` is no value of `type`.
    bool bindResult(sqlite3_stmt* stmt, int param, int type, std::string_view data,
                    std::string& buffer) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data());
        const std::size_t size = data.size();
        switch (type) {
            case MDB_BOOL:
                if (size < 1) return false;
                sqlite3_bind_int(stmt, param, p[0] != 0 ? 1 : 0);
                return true;
            case MDB_BYTE:
                if (size < 1) return false;
                sqlite3_bind_int(stmt, param, p[0]);
                return true;
            case MDB_INT:
                if (size < 2) return false;
                sqlite3_bind_int(stmt, param, std::int16_t(le16(p)));
                return true;
            case MDB_LONGINT:
                if (size < 4) return false;
                sqlite3_bind_int(stmt, param, std::int32_t(le32(p)));
                return true;
            case MDB_FLOAT:
                if (size < 4) return false;
                sqlite3_bind_double(stmt, param, leSingle(p));
                return true;
            case MDB_DOUBLE:
                if (size < 8) return false;
                sqlite3_bind_double(stmt, param, leDouble(p));
                return true;
            case MDB_MONEY:
                if (size < 8) return false;
                sqlite3_bind_double(stmt, param, double(std::int64_t(le64(p))) / 10000.0);
                return true;
            case MDB_DATETIME:
                if (size < 8) return false;
                buffer = dateText(leDouble(p));
                bindText(stmt, param, buffer);
                return true;
            case MDB_REPID: {
                if (size < 16) return false;
                const GString text(mdb_uuid_to_string(p, 0));
                if (!text) return false;
                buffer = text.get();
                bindText(stmt, param, buffer);
                return true;
            }
            case MDB_NUMERIC:
                if (!calculatedDecimal(data, buffer)) return false;
                bindNumber(stmt, param, buffer);
                return true;
            case MDB_TEXT:
            case MDB_MEMO:
                decodeText(p, size, buffer);
                bindText(stmt, param, buffer);
                return true;
            default:
                return false;
        }
    }

    void decodeText(const unsigned char* p, std::size_t n, std::string& out) {
        if (jet3_ != nullptr) {
            jet3_->decode(p, n, out);
        } else {
            decodeUnicodeText(p, n, out);
        }
    }

    // A decimal number as a real when it is one, else as the text libmdb gave.
    static void bindNumber(sqlite3_stmt* stmt, int param, const std::string& s) {
        double value = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
        if (r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty()) {
            sqlite3_bind_double(stmt, param, value);
        } else {
            bindText(stmt, param, s);
        }
    }

    // A memo or OLE value: a 12-byte header on the row (length and flags, then where the data
    // is), the data either inline after it, in one row of a long-value page, or in a chain of
    // such rows each starting with the address of the next. libmdb's own reader cuts memos at
    // its bind size and hides broken chains, so the chain is followed here.
    void readLongValue(const MdbColumn& col, const unsigned char* p, std::size_t size,
                       std::uint64_t rowNumber, std::string& out) {
        out.clear();
        const auto broken = [&](const char* why) {
            fail("the long value of column \"" + std::string(col.name) + "\" in row " +
                 std::to_string(rowNumber) + " " + why);
        };
        if (size == 0) return;  // zero-length value
        if (size < MDB_MEMO_OVERHEAD) broken("has a short header");
        const std::uint32_t header = le32(p);
        const std::size_t length = header & 0x3fffffffU;
        std::uint32_t pgRow = le32(p + 4);
        if ((header & 0x80000000U) != 0) {
            out.assign(reinterpret_cast<const char*>(p) + MDB_MEMO_OVERHEAD,
                       std::min(length, size - MDB_MEMO_OVERHEAD));
        } else if ((header & 0x40000000U) != 0) {
            const unsigned char* data = nullptr;
            std::size_t len = 0;
            if (!pages_.row(pgRow, data, len)) broken("points to a page that cannot be read");
            out.assign(reinterpret_cast<const char*>(data), std::min(length, len));
        } else if ((header & 0xff000000U) == 0) {
            out.reserve(length);
            while (pgRow != 0 && out.size() < length) {
                const unsigned char* chunk = nullptr;
                std::size_t len = 0;
                if (!pages_.row(pgRow, chunk, len) || len <= 4) {
                    broken("points to a page that cannot be read");
                }
                pgRow = le32(chunk);
                out.append(reinterpret_cast<const char*>(chunk) + 4,
                           std::min(len - 4, length - out.size()));
            }
        } else {
            broken("has flags this reader does not know");
        }
        if (out.size() < length) broken("is shorter than its header says");
    }

    static void bindText(sqlite3_stmt* stmt, int param, const std::string& s) {
        // data() is never null, so an empty text stays an empty text, not Null.
        sqlite3_bind_text64(stmt, param, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }

    static void bindBlob(sqlite3_stmt* stmt, int param, const std::string& s) {
        sqlite3_bind_blob64(stmt, param, s.data(), s.size(), SQLITE_STATIC);
    }

    MdbHandle* mdb_;
    MdbTableDef* table_;
    sqlite3* db_;
    const fs::path& access_;
    std::string name_;
    Jet3Text* jet3_;  // null unless the file is Jet 3
    std::vector<const MdbColumn*> columns_;
    std::vector<ColumnReading> readings_;
    std::vector<bool> warned_;
    std::vector<MdbField> fields_;
    std::vector<std::string> buffers_;
    std::string scratch_;
    LongValuePages pages_;
    Statement insert_;
};

bool hasAccessSignature(const fs::path& access) {
    char head[19] = {};
    const int fd = ::open(access.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    const std::string_view s(head, sizeof head);
    return n == ssize_t(sizeof head) &&
           (s.substr(4) == "Standard Jet DB" || s.substr(4) == "Standard ACE DB");
}

[[noreturn]] void damaged(const fs::path& access, const std::string& why) {
    throw Failure("The Access database " + access.string() + " is damaged: " + why,
                  Failure::Kind::Damaged);
}

// A file cut short loses pages, and with them catalog rows, so that whole tables go missing
// without a word from libmdb.
void checkWholePages(MdbHandle* mdb, const fs::path& access) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(access, ec);
    const auto pageSize = static_cast<std::uintmax_t>(mdb->fmt->pg_size);
    if (!ec && size % pageSize != 0) {
        damaged(access,
                "it ends inside a page (" + std::to_string(size) + " bytes), so it was cut short");
    }
}

// The catalog is a table too, with its own row count.
void checkWholeCatalog(MdbHandle* mdb, const fs::path& access) {
    MdbCatalogEntry catalog{};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;  // where every Access file keeps its catalog
    std::snprintf(catalog.object_name, sizeof catalog.object_name, "MSysObjects");
    const AccessTable table(mdb_read_table(&catalog));
    if (table && mdb->num_catalog < table->num_rows) {
        damaged(access, "only " + std::to_string(mdb->num_catalog) + " of the " +
                            std::to_string(table->num_rows) +
                            " entries of its catalog can be read");
    }
}

// libmdb reads the names of a Jet 3 file's tables and columns in Windows-1252 whatever the
// file, and puts "?" for what that code page lacks: Persian names differing only in پ, چ or
// گ would become one. They are read in the code page of the file's text instead.
void readNamesIn(MdbHandle* mdb, int codePage) {
#if MDBTOOLS_H_HAVE_ICONV_H
    const std::string name = "CP" + std::to_string(codePage);
    const auto none = reinterpret_cast<iconv_t>(-1);
    const iconv_t in = iconv_open("UTF-8", name.c_str());
    const iconv_t out = iconv_open(name.c_str(), "UTF-8");
    if (in == none || out == none) {
        // Without a converter libmdb keeps its own reading.
        if (in != none) iconv_close(in);
        if (out != none) iconv_close(out);
        return;
    }
    mdb_iconv_close(mdb);
    mdb->iconv_in = in;
    mdb->iconv_out = out;
#else
    (void)mdb;
    (void)codePage;
#endif
}

AccessFile openAccess(const fs::path& access, int jet3CodePage) {
    std::error_code ec;
    const auto status = fs::status(access, ec);
    if (!fs::exists(status)) {
        throw Failure("The Access database " + access.string() + " does not exist",
                      Failure::Kind::Database);
    }
    if (!fs::is_regular_file(status)) {
        throw Failure("The Access database " + access.string() + " is not a file",
                      Failure::Kind::Database);
    }
    // libmdb only says that opening failed; find out first whether the file can be read.
    const int fd = ::open(access.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure(
            "Cannot read the Access database " + access.string() + ": " + std::strerror(errno),
            Failure::Kind::Database);
    }
    ::close(fd);
    AccessFile mdb(mdb_open(access.c_str(), MDB_NOFLAGS));
    if (mdb && hasAccessSignature(access)) checkWholePages(mdb.get(), access);
    if (mdb && mdb->f->jet_version == MDB_VER_JET3) {
        readNamesIn(mdb.get(), zarvel::jet3CodePage(mdb->f->code_page, jet3CodePage));
    }
    if (!mdb || mdb_read_catalog(mdb.get(), MDB_ANY) == nullptr) {
        // A file that starts as an Access file does but cannot be read is a damaged one.
        if (mdb && hasAccessSignature(access)) damaged(access, "its catalog is unreadable");
        throw Failure("The file " + access.string() +
                          " is not an Access database (.mdb or .accdb) that can be read",
                      Failure::Kind::Database);
    }
    checkWholeCatalog(mdb.get(), access);
    return mdb;
}

std::vector<MdbCatalogEntry*> userTables(MdbHandle* mdb) {
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const std::string_view name = entry->object_name;
        if (mdb_is_user_table(entry) == 0 ||
            text::equalsIgnoringAsciiCase(name.substr(0, 4), "MSys"))
            continue;
        tables.push_back(entry);
    }
    return tables;
}

struct CopiedTable {
    std::string name;
    std::vector<std::string> columns;
};

void createIndexes(sqlite3* db, const std::vector<CopiedTable>& tables,
                   const std::vector<IndexedColumn>& indexes) {
    std::vector<std::pair<std::string, std::string>> made;
    for (const IndexedColumn& wanted : indexes) {
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const CopiedTable& t) {
            return text::equalsIgnoringAsciiCase(t.name, wanted.table);
        });
        if (table == tables.end()) continue;
        const auto column = std::find_if(
            table->columns.begin(), table->columns.end(),
            [&](const std::string& c) { return text::equalsIgnoringAsciiCase(c, wanted.column); });
        if (column == table->columns.end()) continue;
        const bool already = std::any_of(made.begin(), made.end(), [&](const auto& m) {
            return m.first == table->name && m.second == *column;
        });
        if (already) continue;
        made.emplace_back(table->name, *column);
        // Access names hold no ".", so this name cannot clash with a table or another index.
        execute(db, "CREATE INDEX " + quotedName("index." + table->name + "." + *column) + " ON " +
                        quotedName(table->name) + " (" + quotedName(*column) + ")");
    }
}

}  // namespace

std::vector<TableCount> importAccessFile(const fs::path& access, const fs::path& target,
                                         const std::vector<IndexedColumn>& indexes,
                                         const ImportProgress& progress, int jet3CodePage) {
    const StdoutToStderr libraryNoise;
    AccessFile mdb = openAccess(access, jet3CodePage);
    // Jet 3 text is in a Windows code page: the one asked for, else the one the file's header
    // declares, else Windows-1256. Later versions keep Unicode.
    std::unique_ptr<Jet3Text> jet3;
    if (mdb->f->jet_version == MDB_VER_JET3) {
        jet3 = std::make_unique<Jet3Text>(zarvel::jet3CodePage(mdb->f->code_page, jet3CodePage));
    }
    const std::vector<MdbCatalogEntry*> entries = userTables(mdb.get());
    // The target is created here, and only here, so that an existing file is never overwritten.
    SqliteHandle db = createCacheFile(target, "snapshot");
    std::vector<TableCount> counts;
    try {
        setBuildPragmas(db.get(), 65536);
        execute(db.get(), "BEGIN");
        std::vector<CopiedTable> copied;
        for (MdbCatalogEntry* entry : entries) {
            AccessTable table(mdb_read_table(entry));
            if (!table || mdb_read_columns(table.get()) == nullptr) {
                throw Failure("Cannot read the table \"" + std::string(entry->object_name) +
                                  "\" of the Access database " + access.string() +
                                  ": its definition is unreadable; the file is damaged",
                              Failure::Kind::Damaged);
            }
            TableCopier copier(mdb.get(), table.get(), db.get(), access, jet3.get());
            copier.createTable();
            const std::uint64_t rows = copier.copyRows(progress);
            counts.push_back({table->name, rows});
            copied.push_back({table->name, copier.columnNames()});
        }
        createIndexes(db.get(), copied, indexes);
        execute(db.get(), "COMMIT");
        closeOrThrow(std::move(db), "Cannot finish the snapshot " + target.string());
    } catch (...) {
        db.reset();
        std::error_code ec;
        fs::remove(target, ec);
        throw;
    }
    return counts;
}

}  // namespace zarvel::db
