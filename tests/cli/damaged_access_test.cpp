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

class DamagedAccess : public ::testing::TestWithParam<DamagedFile> {
protected:
    // A data folder with the sample's settings and a copy of `file`, flipped as asked.
    fs::path collection(const DamagedFile& c, bool damaged) {
        const fs::path data = copySample(tmp_.path());
        const fs::path source = testData() / c.file;
        const std::string name = "collection" + source.extension().string();
        std::string bytes = readFile(source);
        const std::size_t pageSize = bytes[0x14] == 0 ? 2048 : 4096;  // Jet 3, else later
        for (const Flip& f : damaged ? c.flips : std::vector<Flip>{}) {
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
             {"serve", "--data", data.string(), "--listen", "127.0.0.1:0"},
         }) {
        SCOPED_TRACE(args[0]);
        // Generous: the sanitizers' build under a loaded machine.
        const CliRun r = runCliWithin(std::chrono::seconds(300), args, tmp_.path());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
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

}  // namespace
}  // namespace zarvel::testing
