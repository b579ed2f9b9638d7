#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/db/sqlite_handle.h"
#include "tests/cli/cli_run.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// Overwrites every page of the tables whose names match `like` with bytes that are no page,
// leaving the rest of the file (its key among it) as it was.
void damageTables(const fs::path& file, const std::string& like) {
    std::vector<std::int64_t> pages;
    std::int64_t pageSize = 0;
    {
        db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
        db::Statement size = db::prepare(db.get(), "PRAGMA page_size");
        db::check(sqlite3_step(size.get()), db.get(), "page size");
        pageSize = sqlite3_column_int64(size.get(), 0);
        db::Statement stmt = db::prepare(db.get(), "SELECT pageno FROM dbstat WHERE name LIKE ?");
        sqlite3_bind_text(stmt.get(), 1, like.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int64(stmt.get(), 0));
    }
    ASSERT_FALSE(pages.empty());
    std::string bytes = readFile(file);
    for (const std::int64_t page : pages) {
        bytes.replace(static_cast<std::size_t>((page - 1) * pageSize),
                      static_cast<std::size_t>(pageSize), static_cast<std::size_t>(pageSize),
                      '\xA5');
    }
    writeFile(file, bytes);
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    return files;
}

class DamagedCache : public ::testing::Test {
protected:
    DamagedCache() : data_(copySample(tmp_.path())) {
        const CliRun import = run({"import", "--data", data_.string()});
        EXPECT_EQ(import.status, 0) << import.err;
    }
    CliRun run(std::vector<std::string> args) { return runCli(args, tmp_.path()); }
    fs::path only(const char* folder) {
        const std::vector<fs::path> files = filesIn(tmp_.path() / "cache" / "zarvel" / folder);
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }
    // A run that fails, blaming the cache file, which is then gone.
    void expectBlamed(const std::vector<std::string>& args, const fs::path& file,
                      const std::string& says) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(says + " " + file.string() + " "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("built again at the next start"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(file));
    }

    TempFolder tmp_;
    fs::path data_;
};

TEST_F(DamagedCache, ADamagedCopyOfTheAccessFileIsRemovedAndBuiltAgain) {
    const fs::path snapshot = only("snapshots");
    damageTables(snapshot, "qa");
    const std::string access = readFile(data_ / "sample.mdb");
    expectBlamed({"render", "--data", data_.string(), "?id=17"}, snapshot, "The cached copy");

    const CliRun again = run({"render", "--data", data_.string(), "?id=17"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("page_content"), std::string::npos);
    EXPECT_EQ(readFile(data_ / "sample.mdb"), access);
}

TEST_F(DamagedCache, ADamagedCopyFoundByTheIndexBuildIsRemovedAndBuiltAgain) {
    const fs::path snapshot = only("snapshots");
    fs::remove(only("search"));
    damageTables(snapshot, "qa");
    expectBlamed({"import", "--data", data_.string()}, snapshot, "The cached copy");

    const CliRun again = run({"import", "--data", data_.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "groups\t36\nqa\t110\n");
    EXPECT_NE(again.err.find("Built the search index"), std::string::npos) << again.err;
}

// The trigram tables, read by a phrase of three characters, and the word lists, read by a
// longer one over every subject.
TEST_F(DamagedCache, ADamagedSearchIndexIsRemovedAndBuiltAgain) {
    const struct {
        const char* tables;
        const char* phrase;
    } cases[] = {{"zarvel_text_%_data", "حاف"}, {"zarvel_word%", "حافظه"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables);
        const fs::path index = only("search");
        damageTables(index, c.tables);
        const std::vector<std::string> search = {"render", "--data", data_.string(), "--search",
                                                 c.phrase};
        expectBlamed(search, index, "The search index");
        EXPECT_EQ(filesIn(tmp_.path() / "cache" / "zarvel" / "snapshots").size(), 1u);

        const CliRun scan = run(search);  // the scan answers until the index is back
        EXPECT_EQ(scan.status, 0) << scan.err;
        const CliRun import = run({"import", "--data", data_.string()});
        EXPECT_NE(import.err.find("Built the search index"), std::string::npos) << import.err;
        const CliRun indexed = run(search);
        EXPECT_EQ(indexed.status, 0) << indexed.err;
        EXPECT_EQ(indexed.out, scan.out);
    }
}

TEST(DamagedCollection, IsNamedAndLeftAsItIs) {
    TempFolder tmp;
    const fs::path data = makeCollection(tmp.path(),
                                         "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 1);"
                                         "INSERT INTO qa VALUES (1, 1, 'کتاب', 'متن', 'پاسخ');");
    const fs::path file = data / "collection.sqlite";
    damageTables(file, "qa");
    const std::string bytes = readFile(file);
    const CliRun r = runCli({"render", "--data", data.string(), "?id=1"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The database " + file.string() + " is damaged"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(file), bytes);
}

}  // namespace
}  // namespace zarvel::testing
