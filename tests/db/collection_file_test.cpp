#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/db/collection_file.h"
#include "app/db/database.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

SqliteHandle writer(const fs::path& file) {
    return openSqlite(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// A collection of three rows in its own folder, in the journal mode asked for.
fs::path makeCollection(const fs::path& folder, const char* journalMode) {
    fs::create_directories(folder);
    const fs::path file = folder / "collection.sqlite";
    SqliteHandle db = writer(file);
    execute(db.get(), std::string("PRAGMA journal_mode=") + journalMode +
                          "; CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('a'), ('b'), ('c')");
    return file;
}

std::string countOf(const Database& db) {
    Statement stmt = prepare(db.handle(), "SELECT count(*) FROM t");
    check(sqlite3_step(stmt.get()), db.handle(), "count");
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
}

// Runs `read` in a child process that may not write to the collection's folder: as the user
// nobody when this runs as root (whom no permission stops), else with the folder made
// read-only. Returns whether the child read the collection.
bool readsInAReadOnlyFolder(const fs::path& folder, const std::function<void()>& read) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    for (fs::path up = folder.parent_path(); up != up.root_path(); up = up.parent_path()) {
        if (up.filename().string().starts_with("zarvel-test-")) {
            fs::permissions(up, fs::perms::others_exec | fs::perms::group_exec,
                            fs::perm_options::add);
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        try {
            read();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class CollectionModes : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(JournalModes, CollectionModes, ::testing::Values("DELETE", "WAL"));

TEST_P(CollectionModes, NothingIsCreatedBesideTheCollectionAndAReadOnlyFolderOpens) {
    testing::TempFolder tmp;
    const fs::path file = makeCollection(tmp.path() / "data", GetParam());
    const std::vector<std::string> before = filesIn(file.parent_path());
    ASSERT_EQ(before, std::vector<std::string>{"collection.sqlite"});
    {
        const auto db = Database::openSqliteFile(file, {});
        EXPECT_EQ(countOf(*db), "3");
        EXPECT_EQ(filesIn(file.parent_path()), before);
    }
    EXPECT_EQ(filesIn(file.parent_path()), before);
    EXPECT_TRUE(readsInAReadOnlyFolder(file.parent_path(), [&] {
        const auto db = Database::openSqliteFile(file, {});
        if (countOf(*db) != "3") throw Failure("wrong count");
    }));
}

TEST(CollectionFile, AWriterInWalModeIsSeenThroughItsLog) {
    testing::TempFolder tmp;
    const fs::path file = makeCollection(tmp.path() / "data", "WAL");
    // A writer that stays: its log holds a row the file itself does not have yet.
    SqliteHandle live = writer(file);
    execute(live.get(), "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES ('d')");
    const std::vector<std::string> before = filesIn(file.parent_path());
    const auto db = Database::openSqliteFile(file, {});
    EXPECT_EQ(countOf(*db), "4");
    EXPECT_EQ(filesIn(file.parent_path()), before);
}

TEST(CollectionFile, AWriterThatHoldsTheFileIsWaitedForThenNamed) {
    testing::TempFolder tmp;
    const fs::path file = makeCollection(tmp.path() / "data", "DELETE");
    SqliteHandle holder = writer(file);
    execute(holder.get(), "BEGIN EXCLUSIVE; INSERT INTO t VALUES ('d')");

    Database::Options briefly;
    briefly.busyWait = std::chrono::milliseconds(100);
    try {
        Database::openSqliteFile(file, briefly);
        ADD_FAILURE() << "opened while held";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("another program"), std::string::npos) << f.what();
    }

    // Released well within the wait: the reader gets the committed rows.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        execute(holder.get(), "COMMIT");
    });
    std::string count;
    EXPECT_NO_THROW(count = countOf(*Database::openSqliteFile(file, {})));
    release.join();
    EXPECT_EQ(count, "4");
}

TEST(CollectionFile, AHalfWrittenFileIsNeitherRepairedNorRead) {
    testing::TempFolder tmp;
    const fs::path file = makeCollection(tmp.path() / "data", "DELETE");
    // A writer that ends in the middle of a transaction leaves its journal behind.
    const pid_t pid = ::fork();
    if (pid == 0) {
        SqliteHandle db = writer(file);
        execute(db.get(),
                "PRAGMA cache_size=1; BEGIN; INSERT INTO t SELECT x FROM t;"
                " UPDATE t SET x = x || randomblob(4000)");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(file.string() + "-journal"));
    const std::string bytes = testing::readFile(file);
    try {
        Database::openSqliteFile(file, {});
        ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("stopped in the middle of writing"), std::string::npos)
            << f.what();
    }
    EXPECT_EQ(testing::readFile(file), bytes);
}

}  // namespace
}  // namespace zarvel::db

namespace zarvel::db {
namespace {

// A name in double quotes that matches no column must not be taken for a text.
TEST(SqliteConnections, ADoubleQuotedNameIsNeverReadAsText) {
    testing::TempFolder tmp;
    const fs::path file = makeCollection(tmp.path() / "data", "DELETE");
    for (const bool collection : {false, true}) {
        SqliteHandle db = collection ? openCollectionFile(file, 0)
                                     : openSqlite(file.string(), SQLITE_OPEN_READWRITE);
        EXPECT_THROW(prepare(db.get(), "SELECT \"nosuch\" FROM t"), Failure);
        EXPECT_THROW(prepare(db.get(), "SELECT x FROM t WHERE x = \"a\""), Failure);
        EXPECT_NO_THROW(prepare(db.get(), "SELECT \"x\" FROM t"));
    }
    SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READWRITE);
    EXPECT_THROW(execute(db.get(), "CREATE INDEX i ON t (\"nosuch\")"), Failure);
}

}  // namespace
}  // namespace zarvel::db
