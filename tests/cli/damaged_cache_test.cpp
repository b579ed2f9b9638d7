#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/db/sqlite_handle.h"
#include "tests/cli/cli_run.h"
#include "tests/support/cache_damage.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the sample with its snapshot and index built by the command line.
class ImportedSample {
public:
    ImportedSample() : data_(copySample(tmp_.path())) {
        const CliRun import = run({"import", "--data", data_.string()});
        EXPECT_EQ(import.status, 0) << import.err;
    }
    CliRun run(std::vector<std::string> args) { return runCli(args, home()); }
    fs::path only(const char* folder) { return onlyFileIn(home() / "cache" / "zarvel" / folder); }
    std::vector<std::string> argsOf(const Probe& probe) const {
        std::vector<std::string> args = {"render", "--data", data().string()};
        if (!probe.phrase.empty()) {
            args.insert(args.end(),
                        {"--search", probe.phrase, "--scope", std::to_string(probe.scope)});
        }
        if (!probe.address.empty()) args.push_back(probe.address);
        return args;
    }
    // A run that answers as an undamaged one, saying that it found `file` damaged.
    void expectAnswered(const std::vector<std::string>& args, const std::string& answer,
                        const std::string& says) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == answer);
        EXPECT_TRUE(contains(r.err, says)) << r.err;
    }
    // The index gone, and built again by the next run that builds it.
    void expectIndexBuiltAgain(const fs::path& index, const std::vector<std::string>& args,
                               const std::string& answer) {
        EXPECT_FALSE(fs::exists(index));
        const CliRun import = run({"import", "--data", data().string()});
        EXPECT_TRUE(contains(import.err, "Built the search index")) << import.err;
        EXPECT_TRUE(run(args).out == answer);
    }

    const fs::path& data() const { return data_; }
    const fs::path& home() const { return tmp_.path(); }

private:
    TempFolder tmp_;
    fs::path data_;
};

class DamagedCache : public ::testing::Test, public ImportedSample {};

// A bit flipped inside a value: the run answers as before, from the collection.
TEST(DamagedCacheFile, IsFoundWhenReadAndTheCollectionAnswers) {
    for (const DamageCase& c : sampleDamageCases()) {
        SCOPED_TRACE(c.what);
        ImportedSample f;
        const fs::path file = f.only(c.file == CacheFile::Index ? "search" : "snapshots");
        const std::vector<std::string> args = f.argsOf(c.probe);
        const std::string answer = f.run(args).out;
        ASSERT_TRUE(contains(answer, "page_content"));
        flipInside(file, c.bytes(file), c.at, c.table);
        const std::string damaged = readFile(file);
        if (c.file == CacheFile::Index) {
            f.expectAnswered(args, answer, "the search index " + file.string() + " is damaged");
            f.expectIndexBuiltAgain(file, args, answer);
        } else {
            f.expectAnswered(args, answer,
                             "the cached copy " + file.string() + " of the Access database " +
                                 (f.data() / "sample.mdb").string() + " is damaged");
            ASSERT_TRUE(fs::exists(file));
            EXPECT_TRUE(readFile(file) != damaged);
        }
    }
}

TEST_F(DamagedCache, ACopyWithDamagedPagesIsReadAgainFromTheAccessFile) {
    const fs::path snapshot = only("snapshots");
    const std::vector<std::string> args = {"render", "--data", data().string(), "?id=17"};
    const std::string answer = run(args).out;
    overwritePages(snapshot, "qa");
    const std::string access = readFile(data() / "sample.mdb");
    expectAnswered(args, answer, "read again from the Access database");
    EXPECT_EQ(readFile(data() / "sample.mdb"), access);
}

// The import reads a copy that its index build finds damaged again, and builds on that.
TEST_F(DamagedCache, ADamagedCopyFoundByTheIndexBuildIsReadAgainAndIndexed) {
    const fs::path snapshot = only("snapshots");
    fs::remove(only("search"));
    overwritePages(snapshot, "qa");
    const std::string damaged = readFile(snapshot);
    const CliRun r = run({"import", "--data", data().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "groups\t36\nqa\t110\n");
    EXPECT_TRUE(contains(r.err, "the cached copy " + snapshot.string() + " ")) << r.err;
    EXPECT_TRUE(contains(r.err, "read again from the Access database")) << r.err;
    EXPECT_TRUE(contains(r.err, "Built the search index")) << r.err;
    EXPECT_TRUE(readFile(snapshot) != damaged);
    EXPECT_TRUE(fs::exists(only("search")));
}

// Whole pages overwritten: the trigram tables, read by a phrase of three characters within a
// subject, and the word lists, read by a longer one over every subject.
TEST_F(DamagedCache, AnIndexWithDamagedPagesIsRemovedAndTheScanAnswers) {
    const struct {
        const char* tables;
        Probe probe;
    } cases[] = {{"zarvel_text_%_data", {"", "حاف", 10}}, {"zarvel_word%", {"", "حافظه", -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables);
        const fs::path index = only("search");
        const std::vector<std::string> args = argsOf(c.probe);
        const std::string answer = run(args).out;
        overwritePages(index, c.tables);
        expectAnswered(args, answer, "the search index " + index.string() + " is damaged");
        EXPECT_EQ(onlyFileIn(home() / "cache" / "zarvel" / "snapshots").filename(),
                  only("snapshots").filename());
        expectIndexBuiltAgain(index, args, answer);
    }
}

// A failure on a whole copy that is not the copy's: what is wrong is named, and the copy is
// never called damaged, on the first run or the next.
TEST_F(DamagedCache, AFailureOfTheSettingsIsNotTheCopys) {
    const struct {
        const char* setting;
        const char* changed;
        const char* said;
    } cases[] = {
        {"title=qtitle", "title=qtitel",
         "title = qtitel, but the table qa of the database DATA has no such column"},
        {"tbl_questions=qa", "tbl_questions=qb",
         "tbl_questions = qb, but the database DATA has no such table (its tables: groups, qa)"},
    };
    const std::string settings = readFile(data() / "settings.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed);
        std::string changed = settings;
        changed.replace(changed.find(c.setting), std::string(c.setting).size(), c.changed);
        writeFile(data() / "settings.ini", changed);
        std::string said = c.said;
        said.replace(said.find("DATA"), 4, (data() / "sample.mdb").string());
        for (int round = 0; round < 2; ++round) {
            const CliRun r = run({"render", "--data", data().string(), "?id=17"});
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(contains(r.err, said)) << r.err;
            EXPECT_FALSE(contains(r.err, "damaged")) << r.err;
            EXPECT_TRUE(fs::is_regular_file(only("snapshots")));
        }
    }
}

// Queries of a whole copy that fail whatever it holds (a table named as a word of SQL).
TEST(CopyBlame, AQueryThatFailsOnEveryCopyIsNotTheCopys) {
    TempFolder tmp;
    const fs::path data = tmp.path() / "data";
    fs::create_directories(data);
    fs::copy_file(testData() / "real-access" / "testUnicodeCompV2003.mdb", data / "c.mdb");
    writeFile(data / "settings.ini",
              "[Database_info]\ndb_name=c.mdb\ntbl_subjects=Table\ntbl_questions=Table\n"
              "[tbl_subjects]\nid=ID\nparent_id=ID\ntitle=Unicode\npriority=ID\n"
              "[tbl_questions]\nid=ID\nsubject_id=ID\ntitle=Unicode\nquestion=Unicode\n"
              "answer=Unicode\n");
    for (int round = 0; round < 2; ++round) {
        const CliRun r = runCli({"render", "--data", data.string(), "?id=1"}, tmp.path());
        EXPECT_FALSE(contains(r.err, "damaged")) << r.err;
    }
}

// A folder where a cache file belongs, in the cache's own folder, gives way to the file.
TEST_F(DamagedCache, AFolderInTheCacheFilesPlaceIsReplaced) {
    const std::vector<std::string> args = {"render", "--data", data().string(), "--search",
                                           "حافظه"};
    const std::string answer = run(args).out;
    for (const char* folder : {"snapshots", "search"}) {
        SCOPED_TRACE(folder);
        const fs::path file = only(folder);
        fs::remove(file);
        fs::create_directories(file / "inside");
        writeFile(file / "inside" / "x", "x");
        const CliRun import = run({"import", "--data", data().string()});
        EXPECT_EQ(import.status, 0) << import.err;
        EXPECT_TRUE(contains(import.err, "the folder " + file.string())) << import.err;
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_TRUE(run(args).out == answer);
    }
}

TEST(DamagedCollection, IsNamedAndLeftAsItIs) {
    TempFolder tmp;
    const fs::path data = makeCollection(tmp.path(),
                                         "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 1);"
                                         "INSERT INTO qa VALUES (1, 1, 'کتاب', 'متن', 'پاسخ');");
    const fs::path file = data / "collection.sqlite";
    overwritePages(file, "qa");
    const std::string bytes = readFile(file);
    const CliRun r = runCli({"render", "--data", data.string(), "?id=1"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The database " + file.string() + " is damaged"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(file), bytes);
}

}  // namespace
}  // namespace zarvel::testing
