#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_run.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// One bit of an Access file: the page, the byte in it, the bit in the byte.
struct Flip {
    int page;
    int offset;
    int bit;
};

// Access files with bits flipped in the data page of their catalog (the table MSysObjects),
// on which libmdb read property lists for ever: some growing by a gigabyte a second, some
// printing the same warning by the gigabyte. (Under the address sanitizer some of them end
// sooner, when it finds libmdb reading past a buffer.)
struct DamagedFile {
    const char* name;
    const char* file;  // in tests/data
    std::vector<Flip> flips;
};

const DamagedFile kDamagedFiles[] = {
    {"SampleWarningsForEver", "sample/sample.mdb", {{14, 2857, 0}}},
    {"SampleMemoryForEver", "sample/sample.mdb", {{14, 2860, 5}}},
    {"Access2003MemoryForEver", "real-access/testV2003.mdb", {{14, 2167, 5}}},
    {"Access2007MemoryForEver", "real-access/testV2007.accdb", {{17, 1794, 5}}},
    {"Access2010MemoryForEver", "real-access/testV2010.accdb", {{17, 1794, 5}}},
};

void PrintTo(const DamagedFile& f, std::ostream* os) {
    *os << f.name;
}

std::size_t lineCount(const std::string& text) {
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// Every file in the cache's snapshot folder: a kept snapshot or a half-built one.
std::vector<std::string> snapshotFiles(const fs::path& home) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home / "cache" / "zarvel" / "snapshots", ec)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// A data folder in `folder` with the sample's settings and a copy of `file` (in tests/data),
// with these bits flipped.
fs::path flippedCollection(const fs::path& folder, const char* file,
                           const std::vector<Flip>& flips) {
    const fs::path data = copySample(folder);
    const fs::path source = testData() / file;
    const std::string name = "collection" + source.extension().string();
    std::string bytes = readFile(source);
    const std::size_t pageSize = bytes[0x14] == 0 ? 2048 : 4096;  // Jet 3, else later
    for (const Flip& f : flips) {
        bytes[std::size_t(f.page) * pageSize + std::size_t(f.offset)] ^= char(1 << f.bit);
    }
    writeFile(data / name, bytes);
    if (source.filename() == "sample.mdb") {
        std::string settings = readFile(data / "settings.ini");
        settings.replace(settings.find("sample.mdb"), 10, name);
        writeFile(data / "settings.ini", settings);
    } else {
        // The real files' Table1 (text A and B, numbers C, D, E) as both tables.
        writeFile(data / "settings.ini",
                  "[Database_info]\ndb_name=" + name +
                      "\ntbl_subjects=Table1\ntbl_questions=Table1\n"
                      "[tbl_subjects]\nid=C\nparent_id=D\ntitle=A\npriority=E\n"
                      "[tbl_questions]\nid=C\nsubject_id=D\ntitle=A\nquestion=A\nanswer=B\n");
    }
    return data;
}

class DamagedAccess : public ::testing::TestWithParam<DamagedFile> {
protected:
    fs::path collection(const DamagedFile& c, bool damaged) {
        return flippedCollection(tmp_.path(), c.file, damaged ? c.flips : std::vector<Flip>{});
    }

    TempFolder tmp_;
};

INSTANTIATE_TEST_SUITE_P(Catalogs, DamagedAccess, ::testing::ValuesIn(kDamagedFiles),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(DamagedAccess, EveryReadingEndsSayingTheFileIsDamagedAndKeepsNothing) {
    const fs::path data = collection(GetParam(), true);
    const std::string file =
        (data / ("collection" + fs::path(GetParam().file).extension().string())).string();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"import", "--data", data.string()},
             {"render", "--data", data.string(), "?id=17"},
             {"info", "--data", data.string()},
             {"serve", "--data", data.string(), "--listen", "127.0.0.1:0"},
         }) {
        SCOPED_TRACE(args[0]);
        // Generous: the sanitizers' build under a loaded machine.
        const CliRun r = runCliWithin(std::chrono::seconds(300), args, tmp_.path());
        EXPECT_EQ(r.status, 1) << r.err;
        // `info` shows the files before it reads the Access file's own counts.
        if (args[0] != "info") {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_TRUE(contains(r.err, "The Access database " + file + " is damaged")) << r.err;
        // libmdb's first warnings, the count of the others and the message.
        EXPECT_LE(lineCount(r.err), 10u) << r.err;
        EXPECT_EQ(snapshotFiles(tmp_.path()), std::vector<std::string>{});
    }
}

// The same files as they were: read whole, their snapshots kept.
TEST_P(DamagedAccess, TheIntactFileIsRead) {
    const fs::path data = collection(GetParam(), false);
    const CliRun r = runCli({"import", "--data", data.string()}, tmp_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "is damaged")) << r.err;
    EXPECT_EQ(snapshotFiles(tmp_.path()).size(), 1u);
}

// Catalogs damaged into names that no Access file has, or into holding no table at all: each
// told as what it is, not as a failure of the copy's SQL.
struct MisreadCatalog {
    const char* name;
    const char* file;
    Flip flip;
    const char* said;
    bool damaged;  // else a catalog that reads as whole, its tables gone
};

const MisreadCatalog kMisreadCatalogs[] = {
    {"TwoTablesOfOneName",
     "sample/sample.mdb",
     {2, 369, 1},
     "its name is another table's too; the file is damaged",
     true},
    {"TwoColumnsOfOneName",
     "real-access/testV1997.mdb",
     {29, 226, 1},
     "two columns are named \"A\"; the file is damaged",
     true},
    {"AColumnWithoutAName",
     "real-access/testIndexCodesV1997.mdb",
     {88, 113, 4},
     "a column has no name; the file is damaged",
     true},
    {"NoTableLeft",
     "real-access/testEmoticonsV2010.accdb",
     {2, 208, 3},
     "but the database COLLECTION has no such table (its tables: none)",
     false},
};

void PrintTo(const MisreadCatalog& c, std::ostream* os) {
    *os << c.name;
}

class MisreadAccess : public ::testing::TestWithParam<MisreadCatalog> {
protected:
    TempFolder tmp_;
};

INSTANTIATE_TEST_SUITE_P(Catalogs, MisreadAccess, ::testing::ValuesIn(kMisreadCatalogs),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(MisreadAccess, TheImportSaysWhatIsWrong) {
    const MisreadCatalog& c = GetParam();
    const fs::path data = flippedCollection(tmp_.path(), c.file, {c.flip});
    const std::string file =
        (data / ("collection" + fs::path(c.file).extension().string())).string();
    std::string said = c.said;
    if (const std::size_t at = said.find("COLLECTION"); at != std::string::npos)
        said.replace(at, 10, file);
    const CliRun r = runCli({"import", "--data", data.string()}, tmp_.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, said)) << r.err;
    EXPECT_FALSE(contains(r.err, "Cannot run")) << r.err;
    if (c.damaged) {
        EXPECT_TRUE(contains(r.err, "of the Access database " + file)) << r.err;
        EXPECT_EQ(snapshotFiles(tmp_.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace zarvel::testing
