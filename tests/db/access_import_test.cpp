/*
 * Imports sample Access databases, in both .mdb and .accdb form, into SQLite copies and checks
 * what comes out: tables, values, row order, indexes, progress calls and failures. A test usually
 * runs the import, opens the resulting file read-only and compares query results, held as text
 * with nullopt for Null, against literals or against the rows libmdb exports. Where the samples
 * lack a case, a temporary copy is patched byte by byte before the import. The patch positions,
 * row numbers and expected counts belong to these exact samples, so replacing a sample means
 * working them out again.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <mdbtools.h>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/db/access_import.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/access_copy.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;
using testing::Rows;
using testing::Value;

const std::vector<IndexedColumn> kIndexes = {
    {"groups", "gid"}, {"groups", "parent"}, {"qa", "qid"}, {"qa", "gid"}};

fs::path sample(const std::string& file) {
    return testing::testData() / "sample" / file;
}

// Callers keep the result in a variable declared before the database handle, so the handle is
// destroyed first and the copy is not released while SQLite still has it open.
std::unique_ptr<testing::ImportedCopy> import(
    const fs::path& access, const std::vector<IndexedColumn>& indexes = kIndexes) {
    return testing::importCopy(access, indexes);
}

// Read-only, so a query in a test cannot change the copy, and SQLite treats a missing file as an
// error instead of creating an empty database.
SqliteHandle openCopy(const fs::path& file) {
    return openSqlite(file.string(), SQLITE_OPEN_READONLY);
}

Rows query(sqlite3* db, const std::string& sql) {
    return testing::queryRows(db, sql);
}

// For queries that must give one row of one column. Any other shape is recorded as a test failure
// and comes back as nullopt, which is also how Null looks; the recorded failure keeps a query that
// found no row from passing where Null is expected.
Value single(sqlite3* db, const std::string& sql) {
    const Rows rows = query(db, sql);
    if (rows.size() != 1 || rows[0].size() != 1) {
        ADD_FAILURE() << "expected one value from " << sql;
        return std::nullopt;
    }
    return rows[0][0];
}

Rows exported(const fs::path& access, const std::string& table) {
    return testing::mdbExport(access, table);
}

// Stores `bytes` as the value of the last variable-length column of row `row` (in stored
// order) of `table`, in place in the copy, the way Access would keep a value of that length;
// returns that column's name. In a Jet 4 row the last variable column ends at the "end of
// data" offset, so a value no longer than the old one is written over it and that offset
// moved; bytes left behind are slack that nothing reads.
std::string setLastVariableColumn(const fs::path& copy, const char* table, int row,
                                  const std::string& bytes) {
    // The catalog has to be read first because the table is looked up in it by name, and the
    // column list must be loaded for the search through t->columns further down.
    MdbHandle* mdb = mdb_open(copy.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) throw std::runtime_error("cannot open " + copy.string());
    mdb_read_catalog(mdb, MDB_TABLE);
    MdbTableDef* t = mdb_read_table_by_name(mdb, const_cast<gchar*>(table), MDB_TABLE);
    mdb_read_columns(t);
    mdb_rewind_table(t);
    // Row numbers start at 0, so row 0 takes one fetch and row 2 takes three. After the last fetch
    // pg_buf holds the page of the wanted row, and no other page may be read until the offsets
    // below have been taken from it.
    for (int i = 0; i <= row; ++i) {
        if (mdb_fetch_row(t) == 0) throw std::runtime_error("too few rows");
    }
    int start = 0;
    size_t size = 0;
    // The fetch has already moved cur_row past the row it read, hence the minus one. The start
    // that comes back still carries flag bits above the offset, and the mask clears them.
    mdb_find_row(mdb, int(t->cur_row) - 1, &start, &size);
    start &= 0x1fff;
    const unsigned char* page = mdb->pg_buf;
    const auto le16 = [&](size_t at) { return size_t(page[at] | (page[at + 1] << 8)); };
    // The row's trailer is read backwards from its last byte: null mask, count of variable
    // columns, their start offsets with the first column nearest the end, then the end-of-data
    // offset. For a row at 100 of 60 bytes with 5 columns, 3 of them variable, rowEnd is 159, the
    // mask takes 1 byte, the count is at 157, the last column's start at 151 and the end of data
    // at 149.
    const size_t rowEnd = size_t(start) + size - 1;
    const size_t maskSize = (le16(size_t(start)) + 7) / 8;
    const size_t varCols = le16(rowEnd - maskSize - 1);
    const size_t lastStartAt = rowEnd - maskSize - 3 - 2 * (varCols - 1);
    const size_t endOfDataAt = lastStartAt - 2;
    // The stored offsets count from the start of the row, whereas lastStartAt and endOfDataAt are
    // positions in the page. That is why start is added when seeking to the value but not when
    // seeking to the end-of-data field.
    const size_t valueStart = le16(lastStartAt);
    // A longer value would run over the trailer that follows the data, so it is refused. An empty
    // value passes and makes the end of data equal to the value's start.
    if (bytes.size() > le16(endOfDataAt) - valueStart) throw std::runtime_error("too long");
    const long pageAt = long(t->cur_phys_pg) * long(mdb->fmt->pg_size);
    const size_t end = valueStart + bytes.size();
    // Low byte first, as the page stores it: an end of 0x0123 is written as 23 01.
    const char endOfData[2] = {char(end & 0xff), char(end >> 8)};
    std::string column;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        // Variable columns are numbered from 0, so the last of 3 has number 2. Fixed columns are
        // skipped because that number has no meaning for them. The name is copied into a string
        // before the table definition is freed.
        if (!col->is_fixed && col->var_col_num == varCols - 1) column = col->name;
    }
    mdb_free_tabledef(t);
    mdb_close(mdb);

    // Opening for both reading and writing keeps the existing contents, where writing alone would
    // truncate the file. By now libmdb has closed it, and what is needed from its page buffer is
    // in local variables.
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(pageAt + long(start) + long(valueStart));
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.seekp(pageAt + long(endOfDataAt));
    file.write(endOfData, 2);
    // A stream stays failed after an error, so one check here also covers the opening and both
    // seeks.
    if (!file) throw std::runtime_error("cannot patch " + copy.string());
    return column;
}

// A writable copy of the sample.
fs::path copyOfSample(const testing::TempFolder& tmp) {
    // The name is fixed and copy_file refuses an existing target, so one temporary folder can take
    // one such copy.
    const fs::path access = tmp.path() / "patched.mdb";
    fs::copy_file(sample("sample.mdb"), access);
    // copy_file carries the permissions over too, so a read-only sample would give a copy that
    // cannot be patched.
    fs::permissions(access, fs::perms::owner_write, fs::perm_options::add);
    return access;
}

// --- both formats ---------------------------------------------------------------------------

class AccessImportFormats : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Sample, AccessImportFormats,
                         ::testing::Values("sample.mdb", "sample.accdb"));

TEST_P(AccessImportFormats, CopiesTheUserTablesWithTheirColumnsAndRowCounts) {
    const auto copy = import(sample(GetParam()));
    // A fatal check, because the lines after it index into counts.
    ASSERT_EQ(copy->counts.size(), 2u);
    EXPECT_EQ(copy->counts[0].table, "groups");
    EXPECT_EQ(copy->counts[0].rows, 36u);
    EXPECT_EQ(copy->counts[1].table, "qa");
    EXPECT_EQ(copy->counts[1].rows, 110u);

    const auto db = openCopy(copy->file);
    // No MSys tables, nothing but the two tables and their indexes.
    EXPECT_EQ(query(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (Rows{{"groups"}, {"qa"}}));
    EXPECT_EQ(query(db.get(), "SELECT name, type FROM pragma_table_info('groups')"),
              (Rows{{"gid", "INTEGER"},
                    {"parent", "INTEGER"},
                    {"gtitle", "TEXT"},
                    {"sort_order", "INTEGER"},
                    {"totalSubMenus", "INTEGER"},
                    {"totalQuestions", "INTEGER"}}));
    EXPECT_EQ(query(db.get(), "SELECT name, type FROM pragma_table_info('qa')"),
              (Rows{{"qid", "INTEGER"},
                    {"gid", "INTEGER"},
                    {"qtitle", "TEXT"},
                    {"qtext", "TEXT"},
                    {"qanswer", "TEXT"}}));
    EXPECT_EQ(single(db.get(), "SELECT count(*) FROM groups"), "36");
    EXPECT_EQ(single(db.get(), "SELECT count(*) FROM qa"), "110");
}

// Every value, Null or not, and the order of the rows without "order by" are what libmdb's own
// export tool prints for the table.
TEST_P(AccessImportFormats, EveryValueAndTheStoredOrderMatchMdbExport) {
    const fs::path access = sample(GetParam());
    const auto copy = import(access);
    const auto db = openCopy(copy->file);
    for (const std::string table : {"groups", "qa"}) {
        SCOPED_TRACE(table);
        const Rows expected = exported(access, table);
        // Without this, an export that gave nothing would match an empty table and the comparisons
        // would prove nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(query(db.get(), "SELECT * FROM " + table), expected);
        EXPECT_EQ(query(db.get(), "SELECT * FROM " + table + " ORDER BY rowid"), expected);
        // Rowids are unique integers, so when the row count matches and they run from 1 to that
        // count there can be no gaps. For "groups" the expected text is "1 36".
        EXPECT_EQ(single(db.get(), "SELECT min(rowid) || ' ' || max(rowid) FROM " + table),
                  "1 " + std::to_string(expected.size()));
    }
}

// --- the two formats against each other -----------------------------------------------------

TEST(AccessImport, MdbAndAccdbGiveTheSameCopy) {
    const auto mdb = import(sample("sample.mdb"));
    const auto accdb = import(sample("sample.accdb"));
    const auto a = openCopy(mdb->file);
    const auto b = openCopy(accdb->file);
    // The root page numbers in sqlite_master are left out, so the comparison covers the
    // definitions and not where SQLite put the tables in the file.
    const std::string schema = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";
    EXPECT_EQ(query(a.get(), schema), query(b.get(), schema));
    // Results are compared as text, in which an integer 5 and the string "5" look the same;
    // typeof() shows a difference in how the two copies store such a value.
    for (const std::string all :
         {"SELECT rowid, *, typeof(gid), typeof(gtitle) FROM groups",
          "SELECT rowid, *, typeof(qid), typeof(qtext), typeof(qanswer) FROM qa"}) {
        const Rows rows = query(a.get(), all);
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rows, query(b.get(), all)) << all;
    }
}

// --- values ---------------------------------------------------------------------------------

struct KnownValue {
    const char* table;
    const char* key;  // the id column and value that pick the row
    const char* column;
    Value expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KnownValue. Without it a failing case would be printed as raw bytes.
void PrintTo(const KnownValue& v, std::ostream* os) {
    *os << v.table << " " << v.key << " " << v.column;
}

class AccessImportValues : public ::testing::TestWithParam<KnownValue> {};

INSTANTIATE_TEST_SUITE_P(
    Sample, AccessImportValues,
    ::testing::Values(
        // Null question text; its answer, with ZWNJ (U+200C) inside words.
        KnownValue{"qa", "qid = 1016", "qtext", std::nullopt},
        KnownValue{"qa", "qid = 1016", "qanswer",
                   "نرم\u200cافزاری است که سخت\u200cافزار را اداره می\u200cکند."},
        // Null answer.
        KnownValue{"qa", "qid = 1019", "qanswer", std::nullopt},
        KnownValue{"qa", "qid = 1019", "qtext", "رایانه من پس از نصب برنامه\u200cها کند شده است."},
        // Arabic yeh (U+064A) kept as stored, not made Persian.
        KnownValue{"qa", "qid = 1030", "qtitle", "تخت جمش\u064Aد را چه کس\u064A ساخت؟"},
        // Arabic kaf (U+0643) and yeh kept; Persian yeh (U+06CC) elsewhere kept too.
        KnownValue{"groups", "gid = 95", "gtitle", "\u0643تاب و \u0643تابخوان\u064A"},
        KnownValue{"groups", "gid = 96", "gtitle", "\u06A9ودکان"},
        KnownValue{"groups", "gid = 200", "gtitle", "موضوع ب\u06CC\u200cوالد"},
        // Whole numbers as integers.
        KnownValue{"groups", "gid = 17", "totalQuestions", "45"},
        KnownValue{"groups", "gid = 200", "parent", "999"}));

TEST_P(AccessImportValues, AreCopiedExactly) {
    const KnownValue& v = GetParam();
    for (const char* file : {"sample.mdb", "sample.accdb"}) {
        SCOPED_TRACE(file);
        const auto copy = import(sample(file));
        const auto db = openCopy(copy->file);
        EXPECT_EQ(single(db.get(), std::string("SELECT ") + v.column + " FROM " + v.table +
                                       " WHERE " + v.key),
                  v.expected);
    }
}

TEST(AccessImport, ALongMemoSpreadOverSeveralPagesIsCopiedInFull) {
    const auto copy = import(sample("sample.mdb"));
    const auto db = openCopy(copy->file);
    // 7006 characters, 12206 bytes of UTF-8: one sentence over and over in a paragraph.
    const Value answer = single(db.get(), "SELECT qanswer FROM qa WHERE qid = 1384");
    // Dereferencing an empty optional is undefined, so a Null or missing answer has to end the
    // test here.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(single(db.get(), "SELECT length(qanswer) FROM qa WHERE qid = 1384"), "7006");
    // SQLite's length() counts characters while size() counts bytes. The sentence has 34
    // characters in 60 bytes, as its 26 letters take two each. With 200 sentences, 199 one-byte
    // separators and 7 bytes of tags, that is 6800 + 199 + 7 = 7006 characters and 12000 + 199 + 7
    // = 12206 bytes.
    EXPECT_EQ(answer->size(), 12206u);
    const std::string sentence = "نیرو برابر است با جرم ضرب در شتاب.";
    // rfind with position 0 can match only at the start, so this is a prefix check. The next line
    // checks the end, where the 4 is the length of the closing tag; together they show that
    // neither end was lost.
    EXPECT_EQ(answer->rfind("<p>" + sentence, 0), 0u);
    EXPECT_EQ(answer->substr(answer->size() - sentence.size() - 4), sentence + "</p>");
}

TEST(AccessImport, EmptyTextAndEmptyMemoStayEmptyAndNullStaysNull) {
    testing::TempFolder tmp;
    const fs::path access = copyOfSample(tmp);
    // The patch shrinks the value to zero length but leaves the row's null mask as it was, so the
    // column counts as present and empty. The returned name confirms that the last variable column
    // is the one meant.
    ASSERT_EQ(setLastVariableColumn(access, "groups", 0, ""), "gtitle");  // gid 30
    ASSERT_EQ(setLastVariableColumn(access, "qa", 0, ""), "qanswer");     // qid 1001

    const auto copy = import(access);
    const auto db = openCopy(copy->file);
    EXPECT_EQ(query(db.get(), "SELECT gtitle, typeof(gtitle) FROM groups WHERE gid = 30"),
              (Rows{{"", "text"}}));
    EXPECT_EQ(query(db.get(), "SELECT qanswer, typeof(qanswer) FROM qa WHERE qid = 1001"),
              (Rows{{"", "text"}}));
    EXPECT_EQ(single(db.get(), "SELECT typeof(qtext) FROM qa WHERE qid = 1016"), "null");
    EXPECT_EQ(single(db.get(), "SELECT typeof(qanswer) FROM qa WHERE qid = 1019"), "null");
    // The neighbours are whole.
    EXPECT_EQ(single(db.get(), "SELECT gtitle FROM groups WHERE gid = 31"), "تغذیه");
    EXPECT_EQ(single(db.get(), "SELECT qtitle FROM qa WHERE qid = 1001"),
              "تفاوت حافظه رم و حافظه پنهان چیست؟");
}

// Access keeps text with "Unicode compression" as FF FE, then single bytes for U+0001..U+00FF
// and, after a zero byte, UTF-16LE pairs until the next zero byte.
TEST(AccessImport, CompressedTextIsExpanded) {
    testing::TempFolder tmp;
    const fs::path access = copyOfSample(tmp);
    using namespace std::string_literals;
    // gid 31 and 32: "A", Persian yeh, "B"; and plain "C++".
    ASSERT_EQ(setLastVariableColumn(access, "groups", 1,
                                    "\xFF\xFE"
                                    "A\0\xCC\x06\0"
                                    "B"s),
              "gtitle");
    // The literal is in two pieces because a hex escape takes in the hex digits that follow it,
    // and C is one: joined, the second escape would be read as FEC. In the value above, the s
    // suffix also keeps the zero bytes, at which a plain C string would end.
    ASSERT_EQ(setLastVariableColumn(access, "groups", 2,
                                    "\xFF\xFE"
                                    "C++"s),
              "gtitle");
    const auto copy = import(access);
    const auto db = openCopy(copy->file);
    EXPECT_EQ(query(db.get(),
                    "SELECT gid, gtitle FROM groups WHERE gid IN (30, 31, 32, 33) ORDER BY rowid"),
              (Rows{{"30", "سلامت"}, {"31", "A\u06CCB"}, {"32", "C++"}, {"33", "خواب"}}));
    // libmdb's own reading agrees.
    EXPECT_EQ(query(db.get(), "SELECT * FROM groups"), exported(access, "groups"));
}

// --- order ----------------------------------------------------------------------------------

// The rowids are the stored order. A scan of the table gives it; so does "order by rowid",
// which a query needs when SQLite could answer it from an index alone (then it would come
// in the index's order).
TEST(AccessImport, RowidsFollowTheStoredOrderNotTheIds) {
    const auto copy = import(sample("sample.mdb"));
    const auto db = openCopy(copy->file);
    const Rows scan = query(db.get(), "SELECT gid, gtitle FROM groups");
    ASSERT_EQ(scan.size(), 36u);
    Rows ids;
    for (const auto& row : scan) ids.push_back({row[0]});
    EXPECT_EQ(
        Rows(ids.begin(), ids.begin() + 10),
        (Rows{{"30"}, {"31"}, {"32"}, {"33"}, {"40"}, {"41"}, {"42"}, {"10"}, {"11"}, {"12"}}));
    // The ids are text, so they are turned into numbers before comparing; as text, "100" would
    // come before "30". The drop from 42 to 10 in the first ten already breaks the order, which
    // shows that the rowids were not given out by id.
    EXPECT_FALSE(std::is_sorted(ids.begin(), ids.end(), [](const auto& a, const auto& b) {
        return std::stoi(*a[0]) < std::stoi(*b[0]);
    }));
    EXPECT_EQ(query(db.get(), "SELECT gid FROM groups ORDER BY rowid"), ids);
    // A lookup through an index returns rows of equal keys in stored order too.
    EXPECT_EQ(query(db.get(), "SELECT gid FROM groups WHERE parent = 0"), (Rows{{"30"},
                                                                                {"40"},
                                                                                {"10"},
                                                                                {"60"},
                                                                                {"50"},
                                                                                {"70"},
                                                                                {"80"},
                                                                                {"90"},
                                                                                {"95"},
                                                                                {"96"},
                                                                                {"100"}}));
}

// --- the Access file ------------------------------------------------------------------------

TEST(AccessImport, LeavesTheAccessFileUntouched) {
    for (const char* file : {"sample.mdb", "sample.accdb"}) {
        const fs::path access = sample(file);
        const std::string before = testing::readFile(access);
        // The time is compared as well as the bytes, since a rewrite with the same contents would
        // otherwise go unnoticed.
        const auto mtime = fs::last_write_time(access);
        import(access);
        EXPECT_EQ(testing::readFile(access), before) << file;
        EXPECT_EQ(fs::last_write_time(access), mtime) << file;
    }
}

// --- indexes --------------------------------------------------------------------------------

TEST(AccessImport, IndexesAreMadeForTheAskedColumnsThatExist) {
    // Six requests must end as three indexes: one is a repeat, and two name a column or table that
    // does not exist and are passed over without failing the import.
    const auto copy = import(sample("sample.mdb"), {{"qa", "gid"},
                                                    {"QA", "QID"},  // names match ignoring case
                                                    {"groups", "parent"},
                                                    {"qa", "gid"},  // asked twice, made once
                                                    {"qa", "no_such_column"},
                                                    {"no_such_table", "gid"}});
    const auto db = openCopy(copy->file);
    // The query lists indexed columns and not index names, so it does not depend on how the
    // indexes are called. An index over two columns would show up as an extra row.
    EXPECT_EQ(query(db.get(),
                    "SELECT m.tbl_name, i.name FROM sqlite_master m, pragma_index_info(m.name) i "
                    "WHERE m.type = 'index' ORDER BY 1, 2"),
              (Rows{{"groups", "parent"}, {"qa", "gid"}, {"qa", "qid"}}));
    // The index serves lookups.
    const Rows plan = query(db.get(), "EXPLAIN QUERY PLAN SELECT * FROM qa WHERE gid = 16");
    ASSERT_FALSE(plan.empty());
    // The last column of a query plan row is its description. SELECT * needs columns outside the
    // index, so the plan cannot be a covering one, which SQLite words differently.
    EXPECT_NE(plan.back().back()->find("USING INDEX"), std::string::npos) << *plan.back().back();
}

// --- progress -------------------------------------------------------------------------------

TEST(AccessImport, ProgressIsReportedAtTheEndOfEachTable) {
    testing::TempFolder tmp;
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> calls;
    importAccessFile(sample("sample.mdb"), tmp.path() / "copy.sqlite", {},
                     [&](std::string_view table, std::uint64_t done, std::uint64_t total) {
                         // The name arrives as a view, so it is copied into a string that can
                         // outlive the call.
                         calls.emplace_back(std::string(table), done, total);
                     });
    // Fewer rows than one progress step: just the end of each table.
    EXPECT_EQ(calls, (std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{
                         {"groups", 36, 36}, {"qa", 110, 110}}));
}

TEST(AccessImport, AFailingProgressCallbackStopsTheImportAndLeavesNoFile) {
    testing::TempFolder tmp;
    const fs::path target = tmp.path() / "copy.sqlite";
    EXPECT_THROW(importAccessFile(sample("sample.mdb"), target, kIndexes,
                                  [](std::string_view table, std::uint64_t, std::uint64_t) {
                                      // "groups" is finished by the time "qa" is reported, so the
                                      // import is stopped after work has been done, and the target
                                      // must still be gone afterwards.
                                      if (table == "qa") throw Failure("stopped");
                                  }),
                 Failure);
    EXPECT_FALSE(fs::exists(target));
}

// --- failures -------------------------------------------------------------------------------

constexpr std::size_t kPage = 4096;  // of both samples

// One unusable input. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. The file is made by a function because cases are built at registration,
// before the temporary folder exists. The expected text is a part of the message, so "is damaged"
// also matches a longer one.
struct BadInput {
    const char* name;
    std::function<void(const fs::path&)> make;  // creates (or not) the file at the path
    const char* says;
};

void PrintTo(const BadInput& b, std::ostream* os) {
    *os << b.name;
}

class AccessImportBadInputs : public ::testing::TestWithParam<BadInput> {};

INSTANTIATE_TEST_SUITE_P(
    Files, AccessImportBadInputs,
    ::testing::Values(
        BadInput{"Missing", [](const fs::path&) {}, "does not exist"},
        BadInput{"Text",
                 [](const fs::path& p) { testing::writeFile(p, "[Database_info]\ndb_name=x\n"); },
                 "is not an Access database"},
        BadInput{"Empty", [](const fs::path& p) { testing::writeFile(p, ""); },
                 "is not an Access database"},
        BadInput{"FirstPageOnly",
                 [](const fs::path& p) {
                     testing::writeFile(p, testing::readFile(sample("sample.mdb")).substr(0, 4096));
                 },
                 "is damaged"},
        BadInput{"Folder", [](const fs::path& p) { fs::create_directory(p); }, "is not a file"},
        // Damage: what libmdb reads of these looks like a smaller database.
        BadInput{"RowsLost",
                 [](const fs::path& p) {
                     // The page of questions 30 to 55 no longer names its table.
                     std::string bytes = testing::readFile(sample("sample.mdb"));
                     // Flipping the lowest bit makes the page name a different owner while the
                     // file keeps its size and page boundaries.
                     bytes[36 * kPage + 4] ^= 1;
                     testing::writeFile(p, bytes);
                 },
                 "\"qa\" of the Access database"},
        BadInput{"CutInsideAPage",
                 [](const fs::path& p) {
                     const std::string bytes = testing::readFile(sample("sample.accdb"));
                     testing::writeFile(p, bytes.substr(0, bytes.size() / 10 + 1000));
                 },
                 "is damaged: it ends inside a page"},
        BadInput{"CutAtAPage",
                 [](const fs::path& p) {
                     const std::string bytes = testing::readFile(sample("sample.accdb"));
                     // The integer divisions round down to whole pages: a file of 105 pages is
                     // 430080 bytes, a tenth is 43008, and 10 pages or 40960 bytes are kept. The
                     // damage then cannot be told from the file's length being uneven.
                     testing::writeFile(p, bytes.substr(0, bytes.size() / 10 / kPage * kPage));
                 },
                 "is damaged"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(AccessImportBadInputs, FailClearlyNamingTheFileAndLeaveNoCopy) {
    testing::TempFolder tmp;
    const fs::path access = tmp.path() / "input.mdb";
    GetParam().make(access);
    const fs::path target = tmp.path() / "copy.sqlite";
    try {
        importAccessFile(access, target, kIndexes, {});
        // FAIL records the failure and returns from the test. An exception of another type is not
        // caught below and is reported by GoogleTest as a failure too.
        FAIL() << "no failure";
    } catch (const Failure& f) {
        const std::string message = f.what();
        EXPECT_NE(message.find(access.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(target));
}

// The same damage as in the RowsLost case, here checked for the numbers in the message: questions
// 30 to 55 are 26 rows, and 110 - 26 = 84.
TEST(AccessImport, FewerRowsThanCountedFailNamingBothCounts) {
    testing::TempFolder tmp;
    const fs::path access = tmp.path() / "input.mdb";
    std::string bytes = testing::readFile(sample("sample.mdb"));
    bytes[36 * kPage + 4] ^= 1;
    testing::writeFile(access, bytes);
    try {
        import(access);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("only 84 of its 110 rows can be read"),
                  std::string::npos)
            << f.what();
    }
}

TEST(AccessImport, MoreRowsThanCountedAreNoDamage) {
    // Access leaves a table's row count behind at times; here the questions' says 100.
    testing::TempFolder tmp;
    const fs::path access = tmp.path() / "input.mdb";
    std::string bytes = testing::readFile(sample("sample.mdb"));
    constexpr std::size_t kRowCount = 29 * kPage + 16;  // in the definition of "qa"
    // Confirms that the offset really points at the count before it is changed. Both 110 and 100
    // fit in one byte, so changing the lowest byte is enough.
    ASSERT_EQ(static_cast<unsigned char>(bytes[kRowCount]), 110);
    bytes[kRowCount] = 100;
    testing::writeFile(access, bytes);
    const auto copy = import(access);
    ASSERT_EQ(copy->counts.size(), 2u);
    EXPECT_EQ(copy->counts[1].table, "qa");
    EXPECT_EQ(copy->counts[1].rows, 110u);
}

TEST(AccessImport, AnExistingTargetIsNeverOverwritten) {
    testing::TempFolder tmp;
    const fs::path target = tmp.path() / "copy.sqlite";
    testing::writeFile(target, "keep me");
    // Unlike the failed imports above, which must leave no target behind, this failure must leave
    // the file that was already there with its contents intact.
    EXPECT_THROW(importAccessFile(sample("sample.mdb"), target, {}, {}), Failure);
    EXPECT_EQ(testing::readFile(target), "keep me");
}

}  // namespace
}  // namespace zarvel::db
