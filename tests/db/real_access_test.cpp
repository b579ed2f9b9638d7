// The import on databases written by Microsoft Access itself, from Access 97 to Access 2010
// (tests/data/real-access, with their origin and licence).

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/code_pages.h"
#include "app/core/failure.h"
#include "app/db/access_import.h"
#include "app/db/database.h"
#include "app/db/jet_text.h"
#include "app/db/snapshot_cache.h"
#include "app/db/sqlite_handle.h"
#include "app/engine/reader.h"
#include "tests/support/access_copy.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;
using testing::Rows;
using testing::Value;

fs::path realAccess(const std::string& file) {
    return testing::testData() / "real-access" / file;
}

std::unique_ptr<testing::ImportedCopy> import(const fs::path& access, int jet3CodePage = 0) {
    return testing::importCopy(access, {}, jet3CodePage);
}

Rows query(const fs::path& file, const std::string& sql) {
    const SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READONLY);
    return testing::queryRows(db.get(), sql);
}

// Each row as its values joined by "|", Null as "NULL".
std::vector<std::string> lines(const fs::path& file, const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : query(file, sql)) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) line += '|';
            line += row[i] ? *row[i] : "NULL";
        }
        out.push_back(line);
    }
    return out;
}

// What mdb-export prints on standard output, dates in the form the copy keeps them.
Rows exported(const fs::path& access, const std::string& table) {
    return testing::mdbExport(access, table, "-T '%Y-%m-%d %H:%M:%S'", true);
}

// A value of the copy and a field of mdb-export agree: the same text, or the same number
// (mdb-export prints currency with four decimals and singles with eight digits).
bool agrees(const Value& ours, const std::string& theirs) {
    const std::string mine = ours.value_or("");
    if (mine == theirs) return true;
    char* end = nullptr;
    const double a = std::strtod(mine.c_str(), &end);
    if (mine.empty() || *end != '\0') return false;
    const double b = std::strtod(theirs.c_str(), &end);
    if (theirs.empty() || *end != '\0') return false;
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
}

// A copy of a real file to patch.
fs::path copyOf(const testing::TempFolder& tmp, const std::string& file,
                const std::string& as = "patched.mdb") {
    const fs::path copy = tmp.path() / as;
    fs::copy_file(realAccess(file), copy);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    return copy;
}

// The header of a Jet 3 file declares its code page at 0x3C, inside a part that is stored
// XORed with a fixed key stream; changing the stored bytes by old ^ new changes the value.
void declareCodePage(const fs::path& file, unsigned from, unsigned to) {
    std::string bytes = testing::readFile(file);
    const unsigned change = from ^ to;
    bytes[0x3C] = char(bytes[0x3C] ^ char(change & 0xff));
    bytes[0x3D] = char(bytes[0x3D] ^ char(change >> 8));
    testing::writeFile(file, bytes);
}

// Replaces every `from` in `bytes` by `to`, of the same length; returns how many.
int replaceAll(std::string& bytes, const std::string& from, const std::string& to) {
    int n = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
        ++n;
    }
    return n;
}

// The same in place in a file.
int replaceStored(const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = testing::readFile(file);
    const int n = replaceAll(bytes, from, to);
    testing::writeFile(file, bytes);
    return n;
}

// testIndexCodesV1997.mdb as a Persian machine would have written it: the header declares
// Windows-1256, and the value of "row200" in its two tables is "سلام!" in Windows-1256.
fs::path persianJet3(const testing::TempFolder& tmp) {
    const fs::path file = copyOf(tmp, "testIndexCodesV1997.mdb", "persian.mdb");
    declareCodePage(file, 1252, 1256);
    EXPECT_EQ(replaceStored(file,
                            "AA\xC8"
                            "AA",
                            "\xD3\xE1\xC7\xE3!"),
              2);
    return file;
}

// --- row counts -----------------------------------------------------------------------------

struct FileTables {
    const char* file;
    std::vector<std::pair<std::string, std::uint64_t>> tables;  // in the file's order
};

void PrintTo(const FileTables& f, std::ostream* os) {
    *os << f.file;
}

class RealAccessTables : public ::testing::TestWithParam<FileTables> {};

const std::vector<std::pair<std::string, std::uint64_t>> kFourTables = {
    {"Table1", 2}, {"Table2", 0}, {"Table3", 0}, {"Table4", 0}};

INSTANTIATE_TEST_SUITE_P(Files, RealAccessTables,
                         ::testing::Values(FileTables{"testV1997.mdb", kFourTables},
                                           FileTables{"testV2003.mdb", kFourTables},
                                           FileTables{"testV2007.accdb", kFourTables},
                                           FileTables{"testV2010.accdb", kFourTables},
                                           FileTables{"testUnicodeCompV2003.mdb", {{"Table", 8}}},
                                           FileTables{"testEmoticonsV2010.accdb", {{"data", 80}}},
                                           // The table's header says 3 rows; all 4 are real.
                                           FileTables{"calcFieldTestV2010.accdb", {{"Table1", 4}}},
                                           FileTables{
                                               "testIndexCodesV1997.mdb",
                                               {{"Table1", 275},          {"Table1_desc", 275},
                                                {"Table10", 5},           {"Table11", 52},
                                                {"Table12", 10},          {"Table12_asc_desc", 10},
                                                {"Table12_desc_asc", 10}, {"Table13", 20},
                                                {"Table13_desc", 20},     {"Table14", 256},
                                                {"Table14_desc", 256},    {"Table15", 52},
                                                {"Table15_desc", 52},     {"Table2", 9},
                                                {"Table2_desc", 9},       {"Table3", 11},
                                                {"Table3_desc", 11},      {"Table4", 20},
                                                {"Table4_desc", 20},      {"Table5", 20},
                                                {"Table5_desc", 20},      {"Table6", 23},
                                                {"Table6_desc", 23},      {"Table8", 20},
                                                {"Table8_desc", 20},      {"Table9", 11},
                                                {"Table9_desc", 11},      {"Table10_desc", 5},
                                                {"Table12_desc_desc", 10}}}),
                         [](const auto& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST_P(RealAccessTables, EveryTableIsCopiedWithAllItsRows) {
    const FileTables& f = GetParam();
    const auto copy = import(realAccess(f.file));
    std::vector<std::pair<std::string, std::uint64_t>> counted;
    for (const TableCount& c : copy->counts) counted.emplace_back(c.table, c.rows);
    EXPECT_EQ(counted, f.tables);
    for (const auto& [table, rows] : f.tables) {
        EXPECT_EQ(lines(copy->file, "SELECT count(*) FROM \"" + table + "\""),
                  std::vector<std::string>{std::to_string(rows)})
            << table;
    }
}

// Every value libmdb's own export tool reads right is the same in the copy. It prints "?"
// for characters outside the Basic Multilingual Plane and for the bytes that Windows-1252
// leaves undefined, binary noise for calculated columns and nonsense for dates before
// 1899-12-30: those are checked against
// the values Access holds below.
TEST_P(RealAccessTables, ValuesAgreeWithMdbExportWhereItReadsThem) {
    const FileTables& f = GetParam();
    const fs::path access = realAccess(f.file);
    const auto copy = import(access);
    const std::vector<std::pair<std::string, std::string>> misread = {
        {"testEmoticonsV2010.accdb", "data"},   {"calcFieldTestV2010.accdb", "Table1"},
        {"testIndexCodesV1997.mdb", "Table1"},  {"testIndexCodesV1997.mdb", "Table1_desc"},
        {"testIndexCodesV1997.mdb", "Table14"}, {"testIndexCodesV1997.mdb", "Table14_desc"},
        {"testIndexCodesV1997.mdb", "Table6"},  {"testIndexCodesV1997.mdb", "Table6_desc"}};
    for (const auto& [table, rows] : f.tables) {
        if (std::find(misread.begin(), misread.end(), std::pair(std::string(f.file), table)) !=
            misread.end())
            continue;
        SCOPED_TRACE(table);
        const auto expected = exported(access, table);
        const Rows ours = query(copy->file, "SELECT * FROM \"" + table + "\"");
        ASSERT_EQ(ours.size(), expected.size());
        for (std::size_t r = 0; r < ours.size(); ++r) {
            ASSERT_EQ(ours[r].size(), expected[r].size()) << "row " << r;
            for (std::size_t c = 0; c < ours[r].size(); ++c) {
                // Null as mdb-export prints it: an empty field.
                const std::string theirs = expected[r][c].value_or("");
                EXPECT_TRUE(agrees(ours[r][c], theirs))
                    << "row " << r << " column " << c << ": " << ours[r][c].value_or("NULL")
                    << " against " << theirs;
            }
        }
    }
}

// --- values ---------------------------------------------------------------------------------

struct KnownValues {
    const char* name;
    const char* file;
    const char* sql;
    std::vector<std::string> expected;  // each row's values joined by "|"
};

void PrintTo(const KnownValues& v, std::ostream* os) {
    *os << v.name;
}

class RealAccessValues : public ::testing::TestWithParam<KnownValues> {};

INSTANTIATE_TEST_SUITE_P(
    Files, RealAccessValues,
    ::testing::Values(
        // Jet 4 text, compressed and not.
        KnownValues{
            "UnicodeText",
            "testUnicodeCompV2003.mdb",
            "SELECT ID, Unicode FROM \"Table\" WHERE ID < 8 ORDER BY ID",
            {"1|only ascii chars", "2|ääkkösiä", "3|Мир", "4|ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα",
             "5|漢字仮名交じり文", "6|3L9\u001D52\u0002_AB(¥\u0005!!V", "7|ümlaut"}},
        // The eighth: every character from U+0001 to U+00FF, in order.
        KnownValues{"UnicodeTextEveryLatin1Character",
                    "testUnicodeCompV2003.mdb",
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 255) "
                    "SELECT length(Unicode), (SELECT count(*) FROM n "
                    "WHERE unicode(substr(Unicode, i, 1)) = i) FROM \"Table\" WHERE ID = 8",
                    {"255|255"}},
        // Characters outside the Basic Multilingual Plane, kept as surrogate pairs.
        KnownValues{"Emoji",
                    "testEmoticonsV2010.accdb",
                    "SELECT key, data FROM data WHERE key IN (128512, 128551, 128591) "
                    "ORDER BY key",
                    {"128512|a😀a", "128551|a😧a", "128591|a🙏a"}},
        KnownValues{"EmojiAreTheirKeys",
                    "testEmoticonsV2010.accdb",
                    "SELECT count(*) FROM data WHERE unicode(substr(data, 2)) = key "
                    "AND length(data) = 3",
                    {"80"}},
        // Windows-1252, declared by the header: the byte of each row is the row's number;
        // the file holds "?" where Access found no character for it when it was written.
        KnownValues{
            "Jet3CodePage1252",
            "testIndexCodesV1997.mdb",
            "SELECT name, data FROM Table1 WHERE name IN ('row65', 'row128', 'row129', "
            "'row141', 'row160', 'row169', 'row200', 'row233', 'row255') ORDER BY rowid",
            {"row128|AA?AA", "row129|AA\u0081AA", "row141|AA\u008DAA", "row160|AA\u00A0AA",
             "row169|AA©AA", "row200|AAÈAA", "row233|AAéAA", "row255|AAÿAA", "row65|AAAAA"}},
        KnownValues{"Jet3CodePage1252EveryByte",
                    "testIndexCodesV1997.mdb",
                    "SELECT count(*) FROM Table1 WHERE name GLOB 'row[0-9]*' "
                    "AND CAST(substr(name, 4) AS INTEGER) BETWEEN 160 AND 255 "
                    "AND unicode(substr(data, 3)) = CAST(substr(name, 4) AS INTEGER)",
                    {"96"}},
        KnownValues{"Jet3OtherTypes",
                    "testIndexCodesV1997.mdb",
                    "SELECT (SELECT data FROM Table5 WHERE name = 'row11'), "
                    "(SELECT data FROM Table6 WHERE name = 'row11'), "
                    "(SELECT data FROM Table13 WHERE name = 'row0'), "
                    "(SELECT data FROM Table14 WHERE name = 'row100')",
                    {"804983.4|4103-12-19 08:18:03|{8E39276A-BCA8-4AC4-891E49911D8438DD}|ada"}},
        // Dates: before 1899-12-30 the whole days count back, the fraction is the time.
        KnownValues{
            "Jet3Dates",
            "testIndexCodesV1997.mdb",
            "SELECT name, data FROM Table6 WHERE name IN ('row0', 'row3', 'row4', "
            "'row8', 'row9', 'row11', 'row14', 'row18', 'row19', 'row21', 'row12') "
            "ORDER BY rowid",
            {"row0|1899-12-30 00:00:00", "row11|4103-12-19 08:18:03", "row12|NULL",
             "row14|1899-09-27 10:19:15", "row18|1899-12-31 02:24:00", "row19|1899-12-29 02:24:00",
             "row21|1899-12-30 05:15:07", "row3|1899-12-07 00:00:00", "row4|1805-06-12 00:00:00",
             "row8|1668-07-20 00:00:00", "row9|1899-12-30 00:00:30"}},
        // Calculated columns as the values Access computed and stored.
        KnownValues{"CalculatedText",
                    "calcFieldTestV2010.accdb",
                    "SELECT ID, LastFirst, LastFirstLen, AllNames FROM Table1 ORDER BY rowid",
                    {"1|Wayne, Bruce|12|Wayne, Bruce=Wayne, Bruce",
                     "2|Simpson, Bart|13|Simpson, Bart=Simpson, Bart",
                     "3|Doe, John|9|Doe, John=Doe, John", "4|User, Test|10|User, Test=User, Test"}},
        KnownValues{
            "CalculatedNumbers",
            "calcFieldTestV2010.accdb",
            "SELECT ID, MonthlySalary, IsRich, WeeklySalary, SalaryTest, BoolTest, "
            "DecimalTest, FloatTest, BigNumTest FROM Table1 ORDER BY rowid",
            {"1|83333.3333|1|19230.7692307692|1000000.0|1|50.325|2583.2092|56505085819.4248",
             "2|-0.0833|0|-0.0192307692307692|-1.0|1|-36.2222|0.0035889593|"
             "-0.0784734499180613",
             "3|0.0|0|0.0|0.0|1|0.0123|0.0|0.0",
             "4|8.3333|0|1.92307692307692|100.0|1|102030405060.654|1.27413e-10|"
             "2.78701928982422e-07"}},
        KnownValues{"CalculatedColumnsTakeTheirResultsType",
                    "calcFieldTestV2010.accdb",
                    "SELECT name, type FROM pragma_table_info('Table1') WHERE name IN "
                    "('LastFirst', 'LastFirstLen', 'MonthlySalary', 'IsRich', 'AllNames', "
                    "'BigNumTest')",
                    {"LastFirst|TEXT", "LastFirstLen|INTEGER", "MonthlySalary|REAL",
                     "IsRich|INTEGER", "AllNames|TEXT", "BigNumTest|REAL"}},
        // The other columns of the same file.
        KnownValues{
            "BesideCalculatedColumns",
            "calcFieldTestV2010.accdb",
            "SELECT ID, FirstName, LastName, City, Salary, Popularity FROM Table1 "
            "ORDER BY rowid",
            {"1|Bruce|Wayne|Gotham|1000000.0|50.325", "2|Bart|Simpson|Springfield|-1.0|-36.2222",
             "3|John|Doe|Nowhere|0.0|0.0123", "4|Test|User|Hockessin|100.0|102030405060.654"}},
        // The same table across versions.
        KnownValues{"Access97",
                    "testV1997.mdb",
                    "SELECT * FROM Table1",
                    {"a|b|0|0|0|0.0|1981-12-12 00:00:00|0.0|0",
                     "abcdefg|hijklmnop|2|222|333333333|444.555|1974-09-21 00:00:00|3.5|1"}},
        KnownValues{"Access2010",
                    "testV2010.accdb",
                    "SELECT * FROM Table1 ORDER BY A",
                    {"a|b|0|0|0|0.0|1981-12-12 00:00:00|0.0|0",
                     "abcdefg|hijklmnop|2|222|333333333|444.555|1974-09-21 00:00:00|3.5|1"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(RealAccessValues, AreTheValuesAccessHolds) {
    const KnownValues& v = GetParam();
    const auto copy = import(realAccess(v.file));
    EXPECT_EQ(lines(copy->file, v.sql), v.expected);
}

// --- calculated columns that cannot be read ------------------------------------------------

// Says that the stored result of LastFirstLen in the first row (a long, 12) is one byte long.
TEST(RealAccess, ACalculatedResultThatCannotBeReadIsNullWithOneWarning) {
    testing::TempFolder tmp;
    const fs::path file = copyOf(tmp, "calcFieldTestV2010.accdb", "calc.accdb");
    using namespace std::string_literals;
    ASSERT_EQ(replaceStored(file, "\x04\0\0\0\x0c\0\0\0"s, "\x01\0\0\0\x0c\0\0\0"s), 1);
    ::testing::internal::CaptureStderr();
    const auto copy = import(file);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(copy->file, "SELECT ID, LastFirst, LastFirstLen FROM Table1 ORDER BY rowid"),
              (std::vector<std::string>{"1|Wayne, Bruce|NULL", "2|Simpson, Bart|13",
                                        "3|Doe, John|9", "4|User, Test|10"}));
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("\"LastFirstLen\""), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("\"Table1\""), std::string::npos) << warnings;
}

TEST(RealAccess, CalculatedColumnsThatReadWellGiveNoWarning) {
    ::testing::internal::CaptureStderr();
    import(realAccess("calcFieldTestV2010.accdb"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// --- the code page of Jet 3 text -----------------------------------------------------------

struct CodePageCase {
    const char* name;
    unsigned declared;   // by the file's header
    int chosen;          // jet3_code_page in the settings; 0: none
    const char* byte81;  // row129 of Table1 holds the byte 0x81 between "AA" and "AA"
};

void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.name;
}

class Jet3CodePages : public ::testing::TestWithParam<CodePageCase> {};

INSTANTIATE_TEST_SUITE_P(
    Rules, Jet3CodePages,
    ::testing::Values(
        // The code page the header declares.
        CodePageCase{"Declared1252", 1252, 0, "AA\u0081AA"},
        CodePageCase{"Declared1256", 1256, 0, "AAپAA"},
        CodePageCase{"Declared1251", 1251, 0, "AAЃAA"},
        // A double-byte one: 0x81 leads, 0x81 0x41 is the ideographic comma.
        CodePageCase{"Declared932", 932, 0, "AA\u3001A"},
        // None, or one that is no Windows code page (437 is a DOS one): Windows-1256.
        CodePageCase{"NoneDeclared", 0, 0, "AAپAA"},
        CodePageCase{"DosCodePageDeclared", 437, 0, "AAپAA"},
        CodePageCase{"UnknownDeclared", 4242, 0, "AAپAA"},
        // The settings over all of them.
        CodePageCase{"ChosenOverDeclared1252", 1252, 1256, "AAپAA"},
        CodePageCase{"ChosenOverDeclared1256", 1256, 1252, "AA\u0081AA"},
        CodePageCase{"ChosenOverNone", 0, 1251, "AAЃAA"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(Jet3CodePages, DecideHowJet3TextIsRead) {
    const CodePageCase& c = GetParam();
    testing::TempFolder tmp;
    const fs::path file = copyOf(tmp, "testIndexCodesV1997.mdb");
    declareCodePage(file, 1252, c.declared);
    const auto copy = import(file, c.chosen);
    EXPECT_EQ(lines(copy->file, "SELECT data FROM Table1 WHERE name = 'row129'"),
              std::vector<std::string>{c.byte81});
    // ASCII is the same in all of them.
    EXPECT_EQ(lines(copy->file, "SELECT data FROM Table1 WHERE name = 'row66'"),
              std::vector<std::string>{"AABAA"});
}

// Every Windows code page has a converter; each reads ASCII as ASCII and its own letters.
TEST(Jet3CodePage, EveryWindowsCodePageCanBeRead) {
    const std::vector<std::pair<int, std::string>> letters = {
        {874, "\u0E01"},  {932, "\u3042"},  {936, "\u554A"},  {949, "\uAC00"},  {950, "\u4E00"},
        {1250, "\u0179"}, {1251, "\u0416"}, {1252, "\u00C6"}, {1253, "\u0394"}, {1254, "\u011E"},
        {1255, "\u05D0"}, {1256, "\u0634"}, {1257, "\u0160"}, {1258, "\u0110"}};
    // The letter's bytes in each: Thai ko kai, hiragana a, two CJK ideographs, hangul ga, and
    // single bytes for the rest.
    const std::vector<std::string> bytes = {"\xA1", "\x82\xA0", "\xB0\xA1", "\xB0\xA1", "\xA4\x40",
                                            "\x8F", "\xC6",     "\xC6",     "\xC4",     "\xD0",
                                            "\xE0", "\xD4",     "\xD0",     "\xD0"};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const auto& [codePage, letter] = letters[i];
        EXPECT_TRUE(isWindowsCodePage(codePage));
        Jet3Text text(codePage);
        std::string out;
        const std::string in = "A " + bytes[i] + "z";
        text.decode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out);
        EXPECT_EQ(out, "A " + letter + "z") << codePage;
        text.decode(nullptr, 0, out);
        EXPECT_EQ(out, "") << codePage;
    }
}

// A Jet 3 file that declares Windows-1256 and holds Persian text.
TEST(Jet3CodePage, PersianTextOfAFileThatDeclaresWindows1256) {
    testing::TempFolder tmp;
    const fs::path file = persianJet3(tmp);
    const auto copy = import(file);
    EXPECT_EQ(lines(copy->file,
                    "SELECT name, data FROM Table1 WHERE name IN ('row129', 'row141', 'row144', "
                    "'row157', 'row199', 'row200', 'row225', 'row237') ORDER BY name"),
              (std::vector<std::string>{"row129|AAپAA", "row141|AAچAA", "row144|AAگAA",
                                        "row157|AA\u200CAA", "row199|AAاAA", "row200|سلام!",
                                        "row225|AAلAA", "row237|AA\u064AAA"}));
    EXPECT_EQ(lines(copy->file, "SELECT data FROM Table1_desc WHERE name = 'row200'"),
              std::vector<std::string>{"سلام!"});
    // Read as the Western code page instead, the same bytes are Latin letters.
    EXPECT_EQ(lines(import(file, 1252)->file, "SELECT data FROM Table1 WHERE name = 'row200'"),
              std::vector<std::string>{"ÓáÇã!"});
}

// Names of tables and columns are read in the same code page as the text, whichever rule
// chose it. In Windows-1252 "پپپپ" and "چچچچ" would both be "????", and the table could not be
// copied.
TEST(Jet3CodePage, NamesAreReadInTheCodePageOfTheText) {
    struct Case {
        unsigned declared;
        int chosen;
    };
    for (const Case c : {Case{1256, 0}, Case{0, 0}, Case{4242, 0}, Case{1252, 1256}}) {
        SCOPED_TRACE(std::to_string(c.declared) + " " + std::to_string(c.chosen));
        testing::TempFolder tmp;
        const fs::path file = persianJet3(tmp);
        declareCodePage(file, 1256, c.declared);
        // The definition of Table1 is page 45 of 2048 bytes; a name is its length, then its
        // bytes.
        std::string bytes = testing::readFile(file);
        std::string page = bytes.substr(45 * 2048, 2048);
        ASSERT_EQ(replaceAll(page, "\x04name", "\x04\x81\x81\x81\x81"), 1);
        ASSERT_EQ(replaceAll(page,
                             "\x04"
                             "data",
                             "\x04\x8D\x8D\x8D\x8D"),
                  1);
        bytes.replace(45 * 2048, 2048, page);
        testing::writeFile(file, bytes);

        const auto copy = import(file, c.chosen);
        EXPECT_EQ(lines(copy->file, "SELECT name FROM pragma_table_info('Table1')"),
                  (std::vector<std::string>{"پپپپ", "چچچچ"}));
        EXPECT_EQ(lines(copy->file, "SELECT * FROM Table1 WHERE پپپپ = 'row200'"),
                  std::vector<std::string>{"row200|سلام!"});
        // The other tables keep their names.
        EXPECT_EQ(lines(copy->file, "SELECT name FROM pragma_table_info('Table1_desc')"),
                  (std::vector<std::string>{"name", "data"}));
    }
}

// The code page asked for is part of what a snapshot was made with.
TEST(Jet3CodePage, ASnapshotIsRebuiltWhenTheChosenCodePageChanges) {
    testing::TempFolder tmp;
    const fs::path file = persianJet3(tmp);
    const fs::path cache = tmp.path() / "cache";
    const auto row200 = [](const Snapshot& s) {
        return lines(s.file, "SELECT data FROM Table1 WHERE name = 'row200'");
    };
    const Snapshot first = accessSnapshot(file, cache, {}, {}, 0);
    EXPECT_TRUE(first.rebuilt);
    EXPECT_EQ(row200(first), std::vector<std::string>{"سلام!"});
    EXPECT_FALSE(accessSnapshot(file, cache, {}, {}, 0).rebuilt);
    const Snapshot western = accessSnapshot(file, cache, {}, {}, 1252);
    EXPECT_TRUE(western.rebuilt);
    EXPECT_EQ(row200(western), std::vector<std::string>{"ÓáÇã!"});
    EXPECT_FALSE(accessSnapshot(file, cache, {}, {}, 1252).rebuilt);
}

// From settings.ini to the snapshot the reader opens.
TEST(Jet3CodePage, TheReaderTakesItFromTheSettings) {
    testing::TempFolder tmp;
    const fs::path data = tmp.path() / "data";
    fs::create_directories(data);
    fs::rename(persianJet3(tmp), data / "persian.mdb");
    const auto row200 = [&](const std::string& reader) {
        testing::writeFile(data / "settings.ini",
                           "[Database_info]\ndb_name=persian.mdb\ntbl_subjects=Table1\n"
                           "tbl_questions=Table1_desc\n"
                           "[tbl_subjects]\nid=name\nparent_id=name\ntitle=data\npriority=name\n"
                           "[tbl_questions]\nid=name\nsubject_id=name\ntitle=data\n"
                           "question=data\nanswer=data\n[Reader]\n" +
                               reader);
        engine::Reader::Options options;
        options.dataFolder = data;
        options.cacheFolder = tmp.path() / "cache";
        options.startPageFolder = tmp.path() / "pages";
        options.buildSearchIndex = false;
        const engine::Reader r(options);
        return lines(r.database().engineFile(), "SELECT data FROM Table1 WHERE name = 'row200'");
    };
    EXPECT_EQ(row200(""), std::vector<std::string>{"سلام!"});
    EXPECT_EQ(row200("jet3_code_page=1252\n"), std::vector<std::string>{"ÓáÇã!"});
    EXPECT_EQ(row200("jet3_code_page=\n"), std::vector<std::string>{"سلام!"});
    EXPECT_THROW(row200("jet3_code_page=utf-8\n"), Failure);
}

}  // namespace
}  // namespace zarvel::db
