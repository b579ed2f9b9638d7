#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/db/cache_key.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;

struct timespec changeTime(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ctim;
}

bool later(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// File times come from a clock that advances in ticks: a change right after another may carry
// the same time. This waits, by watching a scratch file, until the clock is past `file`'s.
void letTheClockMovePast(const fs::path& file, const fs::path& scratch) {
    const struct timespec before = changeTime(file);
    do {
        testing::writeFile(scratch, "tick");
    } while (!later(changeTime(scratch), before));
}

void setModificationTime(const fs::path& file, const struct timespec& time) {
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct timespec modificationTime(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtim;
}

// A cache made from a file must not pass for current once the file is another one, even when
// its size and modification time are those of before.
TEST(FileStamp, DiffersOnceTheFileIsAnotherOneOfTheSameSizeAndTime) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& work)> change;
    };
    const std::vector<Case> cases = {
        {"rewritten in place, its modification time put back (touch -r)",
         [](const fs::path& file, const fs::path&) {
             const struct timespec old = modificationTime(file);
             testing::writeFile(file, "other text");
             setModificationTime(file, old);
         }},
        {"replaced by a file moved into place with the same time",
         [](const fs::path& file, const fs::path& work) {
             const fs::path other = work / "other";
             testing::writeFile(other, "other text");
             setModificationTime(other, modificationTime(file));
             fs::rename(other, file);
         }},
        {"written again, same size",
         [](const fs::path& file, const fs::path&) { testing::writeFile(file, "other text"); }},
    };
    for (const Case& c : cases) {
        testing::TempFolder tmp;
        const fs::path file = tmp.path() / "collection.mdb";
        testing::writeFile(file, "first text");
        const std::string before = fileStamp(file);
        EXPECT_EQ(fileStamp(file), before) << c.name;
        letTheClockMovePast(file, tmp.path() / "scratch");
        c.change(file, tmp.path());
        EXPECT_NE(fileStamp(file), before) << c.name;
    }
}

TEST(FileStamp, OfAMissingFileIsNone) {
    testing::TempFolder tmp;
    EXPECT_EQ(fileStamp(tmp.path() / "missing"), "none");
    EXPECT_THROW(sourceKey(tmp.path() / "missing", "database"), Failure);
}

TEST(CacheKey, StoredKeyMatchesOnlyTheSameEntries) {
    testing::TempFolder tmp;
    const fs::path source = tmp.path() / "collection.mdb";
    testing::writeFile(source, "text");
    CacheKey key = sourceKey(source, "database");
    key["format"] = "1";
    EXPECT_EQ(key.at("source"), source.string());

    SqliteHandle db = openSqlite(":memory:", SQLITE_OPEN_READWRITE);
    EXPECT_THROW(storedKeyIs(db.get(), "key table", key), Failure);
    writeKey(db.get(), "key table", key);
    EXPECT_TRUE(storedKeyIs(db.get(), "key table", key));

    CacheKey other = key;
    other["format"] = "2";
    EXPECT_FALSE(storedKeyIs(db.get(), "key table", other));
    CacheKey more = key;
    more["names"] = "qa.gid";
    EXPECT_FALSE(storedKeyIs(db.get(), "key table", more));
}

}  // namespace
}  // namespace zarvel::db
