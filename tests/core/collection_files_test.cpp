// Where a collection's files come from and go: the folder of a named file, the page files
// taken from the shared files, the menu page's place, and the recent collections.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/core/recent_collections.h"
#include "app/core/shared_files.h"
#include "tests/support/test_support.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettings =
    "[Database_info]\ndb_name=q.mdb\ntbl_subjects=groups\ntbl_questions=qa\n";

// A folder with settings.ini naming q.mdb, and q.mdb.
fs::path makeDataFolder(const fs::path& at) {
    fs::create_directories(at);
    writeFile(at / "settings.ini", kSettings);
    writeFile(at / "q.mdb", "");
    return at;
}

// A folder with every page file.
fs::path makeShared(const fs::path& at) {
    fs::create_directories(at / "images");
    for (const char* name : {"milonic_src.js", "mmenudom.js", "fonts.css"})
        writeFile(at / name, std::string("shared ") + name);
    writeFile(at / "images" / "sep.gif", "shared picture");
    return at;
}

std::string failureOf(const fs::path& named) {
    try {
        collectionFolder(named);
    } catch (const Failure& e) {
        return e.what();
    }
    return "";
}

TEST(CollectionFolder, IsTheFolderOfWhatIsNamed) {
    TempFolder tmp;
    const fs::path data = makeDataFolder(tmp.path() / "my data");
    for (const fs::path& named :
         {data, data / "q.mdb", data / "settings.ini", data / "." / "q.mdb"})
        EXPECT_EQ(collectionFolder(named), data) << named;
}

TEST(CollectionFolder, RefusesWhatIsNotACollection) {
    TempFolder tmp;
    const fs::path data = makeDataFolder(tmp.path() / "data");
    writeFile(data / "other.accdb", "");
    writeFile(data / "readme.txt", "");
    fs::create_directories(tmp.path() / "empty");
    writeFile(tmp.path() / "empty" / "x.sqlite", "");
    const struct {
        fs::path named;
        std::string said;
    } cases[] = {
        {tmp.path() / "gone.mdb",
         "The file " + (tmp.path() / "gone.mdb").string() + " does not exist"},
        {data / "readme.txt", "is not a collection: open a .mdb, .accdb, .sqlite or .db file"},
        {tmp.path() / "empty", "The folder " + (tmp.path() / "empty").string() +
                                   " is not a collection: it has no settings.ini"},
        {tmp.path() / "empty" / "x.sqlite", "cannot be opened: its folder " +
                                                (tmp.path() / "empty").string() +
                                                " has no settings.ini"},
        {data / "other.accdb",
         (data / "settings.ini").string() + " names the database q.mdb instead"},
    };
    for (const auto& c : cases) {
        const std::string failure = failureOf(c.named);
        EXPECT_NE(failure.find(c.said), std::string::npos) << c.named << ": " << failure;
        EXPECT_NE(failure.find(c.named.string()), std::string::npos) << failure;
    }
}

TEST(CollectionFolder, TellsAccessAndSqliteFilesByTheirNamesInAnyCase) {
    const struct {
        const char* name;
        bool access;
        bool sqlite;
    } cases[] = {
        {"q.mdb", true, false},        {"Q.MDB", true, false},      {"q.AccDb", true, false},
        {"q.sqlite", false, true},     {"q.DB", false, true},       {"q.mdbx", false, false},
        {"q.accdb.txt", false, false}, {"mdb", false, false},       {"q.", false, false},
        {"/a.mdb/q", false, false},    {"q.sqlite3", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAccessFileName(c.name), c.access) << c.name;
        EXPECT_EQ(isSqliteFileName(c.name), c.sqlite) << c.name;
    }
}

TEST(PageFiles, ACompleteDataFolderServesItsOwn) {
    TempFolder tmp;
    const fs::path data = makeShared(makeDataFolder(tmp.path() / "data"));
    const fs::path shared = makeShared(tmp.path() / "shared");
    EXPECT_EQ(pageFilesFolder(data, shared, tmp.path() / "links"), data);
    EXPECT_FALSE(fs::exists(tmp.path() / "links"));
    // Without shared files, a folder serves what it has.
    const fs::path bare = makeDataFolder(tmp.path() / "bare");
    EXPECT_EQ(pageFilesFolder(bare, std::nullopt, tmp.path() / "links"), bare);
}

TEST(PageFiles, WhatTheDataFolderLacksComesFromTheSharedFiles) {
    TempFolder tmp;
    const fs::path data = makeDataFolder(tmp.path() / "data");
    fs::create_directories(data / "images");
    writeFile(data / "images" / "sep.gif", "own picture");
    const fs::path shared = makeShared(tmp.path() / "shared");
    const std::vector<fs::path> dataBefore = {data / "images" / "sep.gif", data / "q.mdb",
                                              data / "settings.ini"};

    const fs::path links = tmp.path() / "links";
    for (int run = 0; run < 2; ++run) {  // the second finds its links in place
        ASSERT_EQ(pageFilesFolder(data, shared, links), links);
        EXPECT_EQ(readFile(links / "images" / "sep.gif"), "own picture");
        EXPECT_EQ(readFile(links / "mmenudom.js"), "shared mmenudom.js");
        EXPECT_EQ(readFile(links / "fonts.css"), "shared fonts.css");
        for (const char* name : kPageFiles) EXPECT_TRUE(fs::is_symlink(links / name)) << name;
    }
    // Nothing was added to either folder.
    std::vector<fs::path> dataAfter;
    for (const auto& e : fs::recursive_directory_iterator(data))
        if (e.is_regular_file()) dataAfter.push_back(e.path());
    std::sort(dataAfter.begin(), dataAfter.end());
    EXPECT_EQ(dataAfter, dataBefore);

    // The folder's own copy, once there, replaces the link to the shared one.
    writeFile(data / "fonts.css", "own fonts");
    pageFilesFolder(data, shared, links);
    EXPECT_EQ(readFile(links / "fonts.css"), "own fonts");

    // Only links are ever made or replaced there.
    fs::remove(links / "fonts.css");
    writeFile(links / "fonts.css", "planted");
    EXPECT_THROW(pageFilesFolder(data, shared, links), Failure);
    EXPECT_EQ(readFile(links / "fonts.css"), "planted");
}

// Only the start page's own folder holds the links: a link planted in its place is replaced,
// and what it pointed to gets nothing.
TEST(PageFiles, ALinkInPlaceOfTheirFolderIsReplacedNotFollowed) {
    TempFolder tmp;
    const fs::path data = makeDataFolder(tmp.path() / "data");
    const fs::path shared = makeShared(tmp.path() / "shared");
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path links = tmp.path() / "links";
    for (const bool toAFolder : {true, false}) {
        SCOPED_TRACE(toAFolder ? "a link to a folder" : "a file");
        fs::remove_all(links);
        if (toAFolder) {
            fs::create_directory_symlink(elsewhere, links);
        } else {
            writeFile(links, "planted");
        }
        ASSERT_EQ(pageFilesFolder(data, shared, links), links);
        EXPECT_FALSE(fs::is_symlink(links));
        EXPECT_TRUE(fs::is_directory(links));
        EXPECT_EQ(readFile(links / "mmenudom.js"), "shared mmenudom.js");
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

TEST(MenuPage, GoesToTheDataFolderUnlessItIsTheSharedFiles) {
    TempFolder tmp;
    const fs::path shared = makeShared(tmp.path() / "shared");
    const fs::path cache = tmp.path() / "cache";
    const fs::path data = makeDataFolder(tmp.path() / "data");
    EXPECT_EQ(menuPageFile(data, shared, cache), data / "Tirmand.html");
    EXPECT_FALSE(fs::exists(cache));

    // The sample among the shared files, and the shared folder itself: the cache.
    for (const fs::path& sample : {makeDataFolder(shared / "sample"), shared}) {
        const fs::path file = menuPageFile(sample, shared, cache);
        EXPECT_EQ(file, cachedMenuPageFile(sample, cache));
        EXPECT_EQ(file.parent_path(), cache / "menus");
        EXPECT_TRUE(fs::is_directory(cache / "menus"));
    }
    EXPECT_NE(cachedMenuPageFile(shared / "sample", cache), cachedMenuPageFile(shared, cache));
    // A menu page already in a folder is used where it is.
    writeFile(shared / "sample" / "Tirmand.html", "menu");
    EXPECT_EQ(menuPageFile(shared / "sample", shared, cache), shared / "sample" / "Tirmand.html");
}

TEST(RecentCollections, KeepsTheLatestEightFirstAndOnce) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "config" / "zarvel" / "recent-collections";
    {
        RecentCollections recent(file);
        EXPECT_TRUE(recent.entries().empty());
        EXPECT_FALSE(recent.latestExisting());
        for (int i = 0; i < 10; ++i) recent.add(tmp.path() / ("c" + std::to_string(i)));
        recent.add(tmp.path() / "c5");
        recent.add(tmp.path() / "sub" / ".." / "c7");
    }
    const RecentCollections recent(file);
    std::vector<fs::path> expected;
    for (int i : {7, 5, 9, 8, 6, 4, 3, 2})
        expected.push_back(tmp.path() / ("c" + std::to_string(i)));
    EXPECT_EQ(recent.entries(), expected);
    EXPECT_FALSE(recent.latestExisting());
    makeDataFolder(tmp.path() / "c9");
    EXPECT_EQ(recent.latestExisting(), tmp.path() / "c9");
}

TEST(RecentCollections, ReadsOnlyAbsolutePaths) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "recent";
    writeFile(file, "relative/path\n\n/abs/one\n/abs/two\n");
    RecentCollections recent(file);
    EXPECT_EQ(recent.entries(), (std::vector<fs::path>{"/abs/one", "/abs/two"}));
    recent.add("/abs/two");
    EXPECT_EQ(readFile(file), "/abs/two\n/abs/one\n");
    // A name with a line break cannot be kept as one line; it is left out.
    recent.add("/abs/line\nbreak");
    EXPECT_EQ(readFile(file), "/abs/two\n/abs/one\n");
}

}  // namespace
}  // namespace zarvel::testing
