#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/db/cache_file.h"
#include "app/db/collection_file.h"
#include "app/db/page_checks.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPage = 4096;

// A cache file of a few pages: one table of numbers and texts, each row alone in its page.
fs::path makeCacheFile(const fs::path& folder) {
    const fs::path file = folder / "cache.sqlite";
    SqliteHandle db = createCacheFile(file, "test file");
    execute(db.get(),
            "PRAGMA page_size=4096; CREATE TABLE t (n INTEGER, s TEXT);"
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 8)"
            "INSERT INTO t SELECT i, 'row ' || i || printf('%.3000c', 'x') FROM k");
    closeOrThrow(std::move(db), "test file");
    return file;
}

std::string firstRowOf(sqlite3* db) {
    Statement stmt = prepare(db, "SELECT s FROM t WHERE n = 1");
    check(sqlite3_step(stmt.get()), db, "read");
    return std::string(columnText(stmt.get(), 0)).substr(0, 6);
}

// Where the text of the first row sits: on the table's first leaf page.
std::size_t firstRowOffset(const std::string& bytes) {
    const std::size_t at = bytes.find("row 1xxx");
    EXPECT_NE(at, std::string::npos);
    return at;
}

std::string integrityOf(sqlite3* db) {
    Statement stmt = prepare(db, "PRAGMA integrity_check");
    check(sqlite3_step(stmt.get()), db, "check");
    return std::string(columnText(stmt.get(), 0));
}

TEST(PageChecks, ACacheFileKeepsASumInEveryPageAndReadsBack) {
    const testing::TempFolder tmp;
    const fs::path file = makeCacheFile(tmp.path());
    const std::string bytes = testing::readFile(file);
    EXPECT_EQ(static_cast<unsigned char>(bytes[20]), kPageCheckBytes);
    EXPECT_TRUE(madeWithPageChecks(file));
    ASSERT_EQ(bytes.size() % kPage, 0u);
    for (std::size_t page = 0; page < bytes.size() / kPage; ++page) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + page * kPage);
        std::uint64_t stored = 0;
        for (int i = 0; i < kPageCheckBytes; ++i)
            stored |= std::uint64_t(p[kPage - kPageCheckBytes + std::size_t(i)]) << (8 * i);
        EXPECT_EQ(stored, pageChecksum(p, kPage, page + 1)) << "page " << page + 1;
    }
    SqliteHandle db = openCacheFile(file);
    EXPECT_EQ(firstRowOf(db.get()), "row 1x");
    EXPECT_EQ(integrityOf(db.get()), "ok");
}

// A build larger than its page cache: SQLite writes pages out before the first one (which says
// that every page keeps room for its sum) has reached the file.
TEST(PageChecks, ABuildLargerThanItsCacheWritesItsPagesBeforeTheFirst) {
    const testing::TempFolder tmp;
    const fs::path file = tmp.path() / "big.sqlite";
    {
        SqliteHandle db = createCacheFile(file, "test file");
        setBuildPragmas(db.get(), 64);
        execute(db.get(),
                "PRAGMA page_size=4096; BEGIN; CREATE TABLE t (n INTEGER, s TEXT);"
                "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2000)"
                "INSERT INTO t SELECT i, 'row ' || i || printf('%.3000c', 'x') FROM k; COMMIT");
        closeOrThrow(std::move(db), "test file");
    }
    SqliteHandle db = openCacheFile(file);
    EXPECT_EQ(firstRowOf(db.get()), "row 1x");
    EXPECT_EQ(integrityOf(db.get()), "ok");
}

// A file opened through the checks as SQLite opens a main database file.
class CheckedHandle {
public:
    CheckedHandle(const fs::path& file, int flags)
        : vfs_(sqlite3_vfs_find(pageCheckVfs())),
          name_(sqlite3_create_filename(file.c_str(), "", "", 0, nullptr)),
          memory_(std::size_t(vfs_->szOsFile)) {
        int out = 0;
        EXPECT_EQ(vfs_->xOpen(vfs_, name_, this->file(), flags | SQLITE_OPEN_MAIN_DB, &out),
                  SQLITE_OK);
    }
    ~CheckedHandle() {
        file()->pMethods->xClose(file());
        sqlite3_free_filename(name_);
    }
    CheckedHandle(const CheckedHandle&) = delete;
    CheckedHandle& operator=(const CheckedHandle&) = delete;

    int read(std::string& page, std::size_t number) {
        page.assign(kPage, '\x7f');
        return file()->pMethods->xRead(file(), page.data(), int(kPage),
                                       sqlite3_int64((number - 1) * kPage));
    }
    int write(const std::string& page, std::size_t number) {
        return file()->pMethods->xWrite(file(), page.data(), int(kPage),
                                        sqlite3_int64((number - 1) * kPage));
    }

private:
    sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(memory_.data()); }
    sqlite3_vfs* vfs_;
    sqlite3_filename name_;
    std::vector<std::max_align_t> memory_;
};

// SQLite leaves a hole where it freed a page of a build before writing it (and wrote a later
// one), and may read the hole when it takes the page back: the build reads it as the zeros it
// is. Once the file is complete, a page of zeros is damage like any other.
TEST(PageChecks, AHoleThatABuildLeftReadsAsZerosUntilTheBuildIsDone) {
    const testing::TempFolder tmp;
    const fs::path file = tmp.path() / "holes.sqlite";
    testing::writeFile(file, "");
    std::string page;
    {
        CheckedHandle build(file, SQLITE_OPEN_READWRITE);
        ASSERT_EQ(build.write(std::string(kPage, 'p'), 3), SQLITE_OK);
        EXPECT_EQ(build.read(page, 2), SQLITE_OK);
        EXPECT_EQ(page, std::string(kPage, '\0'));
        EXPECT_EQ(build.read(page, 3), SQLITE_OK);
        EXPECT_EQ(page.substr(0, kPage - kPageCheckBytes),
                  std::string(kPage - kPageCheckBytes, 'p'));
    }
    CheckedHandle complete(file, SQLITE_OPEN_READONLY);
    EXPECT_EQ(complete.read(page, 2), SQLITE_IOERR_DATA);
    EXPECT_EQ(complete.read(page, 3), SQLITE_OK);
    forgetPageDamage(file);
}

// A changed letter inside an intact page: SQLite's own check finds nothing, and without the
// page checks the changed text reads as any other.
TEST(PageChecks, AValueChangedInsideAnIntactPageFailsItsRead) {
    const testing::TempFolder tmp;
    const fs::path file = makeCacheFile(tmp.path());
    std::string bytes = testing::readFile(file);
    bytes[firstRowOffset(bytes) + 4] = '7';
    testing::writeFile(file, bytes);
    {
        SqliteHandle plain = openSqlite(file.string(), SQLITE_OPEN_READONLY);
        EXPECT_EQ(integrityOf(plain.get()), "ok");
        EXPECT_EQ(firstRowOf(plain.get()), "row 7x");
    }
    EXPECT_FALSE(pageDamageFound(file));
    SqliteHandle db = openCacheFile(file);
    try {
        firstRowOf(db.get());
        ADD_FAILURE() << "read a damaged page";
    } catch (const DamagedDatabase& e) {
        EXPECT_EQ(e.code(), SQLITE_IOERR_DATA);
        EXPECT_TRUE(testing::contains(e.what(), "a page does not match its checksum")) << e.what();
    }
    EXPECT_TRUE(pageDamageFound(file));
    EXPECT_FALSE(pageDamageFound(tmp.path() / "other.sqlite"));
    forgetPageDamage(file);
    EXPECT_FALSE(pageDamageFound(file));
}

// Each page's sum holds its number: a whole page copied over another, or zeroed, is damage.
TEST(PageChecks, APageInAnotherPlaceOrZeroedIsDamage) {
    const struct {
        const char* what;
        bool zeroed;
    } cases[] = {{"copied over the next", false}, {"zeroed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TempFolder tmp;
        const fs::path file = makeCacheFile(tmp.path());
        std::string bytes = testing::readFile(file);
        const std::size_t page = firstRowOffset(bytes) / kPage * kPage;
        if (c.zeroed) {
            bytes.replace(page, kPage, kPage, '\0');
        } else {
            bytes.replace(page, kPage, bytes.substr(page + kPage, kPage));
        }
        testing::writeFile(file, bytes);
        SqliteHandle db = openCacheFile(file);
        EXPECT_THROW(firstRowOf(db.get()), DamagedDatabase);
        forgetPageDamage(file);
    }
}

// The header's own page: the schema's text is on it, read when the file is opened.
TEST(PageChecks, ADamagedSchemaFailsTheFirstQuery) {
    const testing::TempFolder tmp;
    const fs::path file = makeCacheFile(tmp.path());
    std::string bytes = testing::readFile(file);
    const std::size_t at = bytes.find("CREATE TABLE t");
    ASSERT_LT(at, kPage);
    bytes[at + 13] = 'u';
    testing::writeFile(file, bytes);
    SqliteHandle db = openCacheFile(file);
    EXPECT_THROW(firstRowOf(db.get()), DamagedDatabase);
    forgetPageDamage(file);
}

TEST(PageChecks, AnAttachedCacheFileIsCheckedToo) {
    const testing::TempFolder tmp;
    const fs::path file = makeCacheFile(tmp.path());
    std::string bytes = testing::readFile(file);
    bytes[firstRowOffset(bytes) + 4] = '7';
    testing::writeFile(file, bytes);
    const fs::path user = tmp.path() / "user.sqlite";
    {
        SqliteHandle db = openSqlite(user.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        execute(db.get(), "CREATE TABLE u (x)");
    }
    SqliteHandle db = openCollectionFile(user, 0);
    attachCacheFile(db.get(), file, "cache", "test file");
    Statement stmt = prepare(db.get(), "SELECT s FROM cache.t WHERE n = 1");
    EXPECT_THROW(check(sqlite3_step(stmt.get()), db.get(), "read"), DamagedDatabase);
    EXPECT_TRUE(pageDamageFound(file));
    EXPECT_FALSE(pageDamageFound(user));
    forgetPageDamage(file);
}

// A file made before the checks has no room for the sums: read as stale, never written over.
TEST(PageChecks, AFileWithoutTheRoomForTheSumsIsOlder) {
    const testing::TempFolder tmp;
    const fs::path file = tmp.path() / "old.sqlite";
    {
        SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        execute(db.get(), "CREATE TABLE t (n)");
    }
    EXPECT_FALSE(madeWithPageChecks(file));
    SqliteHandle db = openCacheFile(file, SQLITE_OPEN_READWRITE);
    EXPECT_THROW(execute(db.get(), "INSERT INTO t VALUES (1)"), SqliteFailure);
    forgetPageDamage(file);

    testing::writeFile(tmp.path() / "short.sqlite", "SQLite format 3");
    EXPECT_THROW(madeWithPageChecks(tmp.path() / "short.sqlite"), DamagedDatabase);
}

}  // namespace
}  // namespace zarvel::db
