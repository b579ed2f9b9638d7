#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/db/build_lock.h"
#include "app/db/snapshot_cache.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;

// The default table and column pairs. One case below asks for a different column of qa, to show
// that the choice of indexes is part of what makes a snapshot reusable.
const std::vector<IndexedColumn> kIndexes = {{"groups", "gid"}, {"qa", "qid"}};

// A writable copy of the sample and a cache folder, both in a fresh folder.
struct CacheCase {
    // Must stay the first member: access and cache are initialised from its path, and members are
    // initialised in the order they are declared.
    testing::TempFolder tmp;
    fs::path access = tmp.path() / "data" / "sample.mdb";
    fs::path cache = tmp.path() / "cache";

    CacheCase() {
        fs::create_directories(access.parent_path());
        fs::copy_file(testing::testData() / "sample" / "sample.mdb", access);
        // copy_file carries over the permissions of the source, so a read-only sample would give a
        // read-only copy. Tests that append to or rewrite the file need the owner's write bit; the
        // other bits stay as they are.
        fs::permissions(access, fs::perms::owner_write, fs::perm_options::add);
    }

    Snapshot snapshot(const std::vector<IndexedColumn>& indexes = kIndexes,
                      const ImportProgress& progress = {}) {
        return accessSnapshot(access, cache, indexes, progress);
    }

    // The name comes from a hash of the canonical path, so two spellings of one path give one
    // snapshot. fs::canonical throws when the file is missing, so call this only while the Access
    // file exists.
    fs::path expectedFile() const {
        return cache / "snapshots" / (hashName(fs::canonical(access).string()) + ".sqlite");
    }

    // Throws if the snapshots folder has not been created yet, so an empty result means a folder
    // that exists and holds nothing.
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cache / "snapshots")) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no fixed order; sorting makes the lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The table name is joined into the SQL because SQLite cannot bind identifiers, so pass only
// literal names. The text pointer belongs to the statement, and the returned string copies it
// before stmt is destroyed.
std::string countOf(const fs::path& file, const std::string& table) {
    SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READONLY);
    Statement stmt = prepare(db.get(), "SELECT count(*) FROM " + table);
    check(sqlite3_step(stmt.get()), db.get(), "count");
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
}

// Opens the file and counts its rows, so it also proves that the snapshot is readable SQLite,
// whatever the returned struct says.
void expectGoodSnapshot(const Snapshot& s) {
    EXPECT_EQ(countOf(s.file, "groups"), "36");
    EXPECT_EQ(countOf(s.file, "qa"), "110");
}

TEST(AccessSnapshot, IsBuiltOnceInAPrivateFolderAndThenReused) {
    CacheCase setup;
    const Snapshot first = setup.snapshot();
    EXPECT_TRUE(first.rebuilt);
    EXPECT_EQ(first.file, setup.expectedFile());
    ASSERT_EQ(first.counts.size(), 2u);
    EXPECT_EQ(first.counts[0].table, "groups");
    EXPECT_EQ(first.counts[0].rows, 36u);
    EXPECT_EQ(first.counts[1].table, "qa");
    EXPECT_EQ(first.counts[1].rows, 110u);
    expectGoodSnapshot(first);

    struct stat st {};
    ASSERT_EQ(::stat((setup.cache / "snapshots").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 means that only the owner
    // can list or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Taken before the second call, so an equal time afterwards shows that the file was not
    // written again, independently of the rebuilt flag.
    const auto builtAt = fs::last_write_time(first.file);
    const Snapshot second = setup.snapshot();
    EXPECT_FALSE(second.rebuilt);
    EXPECT_TRUE(second.counts.empty());
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(fs::last_write_time(second.file), builtAt);
    // Only the snapshot itself: no temporaries, no journals.
    EXPECT_EQ(setup.folderContents(), std::vector<std::string>{first.file.filename().string()});
}

// One way to make an existing snapshot unusable: apply disturbs the files, and indexes is what the
// next call asks for.
struct Change {
    const char* name;
    std::function<void(CacheCase&)> apply;
    std::vector<IndexedColumn> indexes = kIndexes;  // asked for after the change
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

// The file with the first letter of the title "قانون دوم نیوتن" made another of the same size.
std::string withOneLetterChanged(const fs::path& access) {
    std::string bytes = testing::readFile(access);
    // UTF-16LE stores the low byte first, so the first letter, U+0642, is the bytes 42 06.
    // Replacing 42 by 41 gives U+0641: another letter, with the length of the file unchanged.
    const std::string title = "\x42\x06\x27\x06\x46\x06";  // "قان" in UTF-16LE
    const std::size_t at = bytes.find(title);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) bytes[at] = '\x41';  // "ف"
    return bytes;
}

// The inode change time in nanoseconds: 2 s and 5 ns give 2000000005. Unlike the modification
// time, it cannot be set through the usual file time calls.
std::int64_t changeTime(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

class AccessSnapshotChanges : public ::testing::TestWithParam<Change> {};

INSTANTIATE_TEST_SUITE_P(
    Sample, AccessSnapshotChanges,
    ::testing::Values(
        Change{"ModificationTime",
               [](CacheCase& s) {
                   // One nanosecond is enough to count as a change.
                   fs::last_write_time(s.access,
                                       fs::last_write_time(s.access) + std::chrono::nanoseconds(1));
               }},
        Change{"Size",
               [](CacheCase& s) {
                   const auto mtime = fs::last_write_time(s.access);
                   // The temporary stream is closed at the end of this statement, so the bytes are
                   // written before the old time is put back. A later flush would move the time
                   // again.
                   std::ofstream(s.access, std::ios::binary | std::ios::app)
                       << std::string(4096, '\0');
                   fs::last_write_time(s.access, mtime);  // the size alone tells
               }},
        Change{"SameSizeFileMovedInWithTheOldTime",
               [](CacheCase& s) {
                   // A sibling name keeps the rename within one file system. The moved file brings
                   // its own inode, while size and modification time equal the old ones.
                   const fs::path moved = s.access.string() + ".new";
                   testing::writeFile(moved, withOneLetterChanged(s.access));
                   fs::last_write_time(moved, fs::last_write_time(s.access));
                   fs::rename(moved, s.access);
               }},
        Change{"EditedThenGivenTheOldTime",
               [](CacheCase& s) {
                   const auto mtime = fs::last_write_time(s.access);
                   const std::int64_t changedBefore = changeTime(s.access);
                   testing::writeFile(s.access, withOneLetterChanged(s.access));
                   fs::last_write_time(s.access, mtime);  // as "touch -r" does
                   // The change time moves with the clock's tick, which may be coarse.
                   for (int i = 0; i < 1000 && changeTime(s.access) == changedBefore; ++i) {
                       // Setting the modification time also refreshes the change time, so each
                       // round tries again until the clock has moved on. The limit of 1000 rounds
                       // of 5 ms keeps the wait to roughly 5 seconds.
                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                       fs::last_write_time(s.access, mtime);
                   }
               }},
        Change{"IndexesAskedFor", [](CacheCase&) {}, {{"groups", "gid"}, {"qa", "gid"}}},
        Change{"SnapshotDamaged",
               [](CacheCase& s) { testing::writeFile(s.expectedFile(), "not a database"); }},
        Change{"SnapshotWithoutKey",
               [](CacheCase& s) {
                   // Puts a valid SQLite database with the right table names at the expected path,
                   // but without anything that ties it to the Access file. Being openable must not
                   // be enough for reuse.
                   fs::remove(s.expectedFile());
                   SqliteHandle db = openSqlite(s.expectedFile().string(),
                                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                   execute(db.get(),
                           "CREATE TABLE groups (gid INTEGER); "
                           "CREATE TABLE qa (qid INTEGER)");
               }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(AccessSnapshotChanges, MakeTheSnapshotBeBuiltAgain) {
    CacheCase setup;
    // Without a first snapshot in place, the rebuild checked below would prove nothing about the
    // change.
    ASSERT_TRUE(setup.snapshot().rebuilt);
    GetParam().apply(setup);
    const Snapshot again = setup.snapshot(GetParam().indexes);
    EXPECT_TRUE(again.rebuilt);
    EXPECT_EQ(again.file, setup.expectedFile());
    expectGoodSnapshot(again);
    // And the new one is reused in its turn.
    EXPECT_FALSE(setup.snapshot(GetParam().indexes).rebuilt);
}

// Two processes that both find no snapshot: the second waits for the first and takes its
// snapshot, instead of putting one of its own in its place.
TEST(AccessSnapshot, ABuildThatWaitedForAnotherTakesItsSnapshot) {
    CacheCase setup;
    // The other's snapshot, made beforehand in a cache of its own.
    const Snapshot other = accessSnapshot(setup.access, setup.tmp.path() / "other", kIndexes, {});
    // Nothing has used this cache yet, so the folder has to be made before the lock and the
    // snapshot can be put there.
    makePrivateFolder(setup.expectedFile().parent_path());
    // Held through a pointer so that the lock can be released in the middle of the test, while the
    // thread is waiting.
    auto held = std::make_unique<BuildLock>(setup.expectedFile(), "snapshot");
    Snapshot got;
    std::thread waiting([&] { got = setup.snapshot(); });
    // Gives the thread time to find no snapshot and reach the lock before one appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const fs::path placing = setup.expectedFile().string() + ".placing";
    // Copied under another name and then renamed, so the expected path never shows a half-copied
    // file.
    fs::copy_file(other.file, placing);
    fs::rename(placing, setup.expectedFile());
    struct stat placed {};
    ASSERT_EQ(::stat(setup.expectedFile().c_str(), &placed), 0);
    held.reset();
    // The thread writes got, so it may be read only after the join.
    waiting.join();
    EXPECT_FALSE(got.rebuilt);
    struct stat after {};
    ASSERT_EQ(::stat(setup.expectedFile().c_str(), &after), 0);
    // A snapshot renamed over the placed one would have another inode; the same number shows that
    // the placed file was kept.
    EXPECT_EQ(after.st_ino, placed.st_ino);
    expectGoodSnapshot(got);
}

TEST(AccessSnapshot, AnInterruptedBuildLeavesNothingThatPassesForASnapshot) {
    CacheCase setup;
    // Throws at the first report for qa, which breaks the build off from inside the import.
    const ImportProgress stop = [](std::string_view table, std::uint64_t, std::uint64_t) {
        if (table == "qa") throw Failure("stopped by the user");
    };
    EXPECT_THROW(setup.snapshot(kIndexes, stop), Failure);
    EXPECT_FALSE(fs::exists(setup.expectedFile()));
    EXPECT_TRUE(setup.folderContents().empty());

    const Snapshot built = setup.snapshot();
    EXPECT_TRUE(built.rebuilt);
    expectGoodSnapshot(built);

    // Interrupted again over an old snapshot, after the file changed: the old one stays
    // stale and the next call builds it anew.
    fs::last_write_time(setup.access, fs::last_write_time(setup.access) + std::chrono::seconds(1));
    EXPECT_THROW(setup.snapshot(kIndexes, stop), Failure);
    EXPECT_EQ(setup.folderContents(), std::vector<std::string>{built.file.filename().string()});
    EXPECT_TRUE(setup.snapshot().rebuilt);
}

// A build runs only while it holds the build lock, so once this one has it, every other
// unfinished build of the same snapshot is over: the files of a process that has ended, and
// those named after a pid that is in use again. Another snapshot's are left alone.
TEST(AccessSnapshot, LeftoversOfEarlierBuildsAreRemovedWhateverTheirPid) {
    CacheCase setup;
    fs::create_directories(setup.cache / "snapshots");
    const std::string name = setup.expectedFile().filename().string();

    // A process that has ended: its pid is free.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = name + ".building." + std::to_string(child) + ".0123456789abcdef";
    const std::string reused = name + ".building." + std::to_string(::getppid()) + ".fedcba";
    const std::string otherFile =
        "0000000000000000.sqlite.building." + std::to_string(child) + ".1";
    for (const std::string& file : {ended, ended + "-journal", reused, otherFile}) {
        testing::writeFile(setup.cache / "snapshots" / file, "half a snapshot");
    }

    EXPECT_TRUE(setup.snapshot().rebuilt);
    std::vector<std::string> expected = {otherFile, name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(setup.folderContents(), expected);
}

TEST(AccessSnapshot, AMissingAccessFileIsAClearFailure) {
    testing::TempFolder tmp;
    const fs::path missing = tmp.path() / "gone.mdb";
    try {
        accessSnapshot(missing, tmp.path() / "cache", kIndexes, {});
        FAIL() << "no failure";
    } catch (const Failure& f) {
        // The message has to name the path, so that the user can tell which file is missing.
        EXPECT_NE(std::string(f.what()).find(missing.string()), std::string::npos) << f.what();
    }
}

TEST(AccessSnapshot, ANonAccessFileIsAClearFailureAndLeavesNoSnapshot) {
    CacheCase setup;
    testing::writeFile(setup.access, "plain text, not a database");
    try {
        setup.snapshot();
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("is not an Access database"), std::string::npos)
            << f.what();
    }
    // The build fails after the snapshots folder exists, and neither a snapshot nor a temporary
    // file may remain in it.
    EXPECT_TRUE(setup.folderContents().empty());
}

}  // namespace
}  // namespace zarvel::db
