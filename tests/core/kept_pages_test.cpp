#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/core/atomic_file.h"
#include "app/core/failure.h"
#include "app/core/kept_pages.h"
#include "tests/support/test_support.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;
using K = KeptPage::Kind;

KeptPage page(K kind, std::int32_t id, std::string title = "t", std::string path = "") {
    return {kind, id, 1767312000 + id, std::move(title), std::move(path)};
}

std::vector<std::string> namesOf(const KeptPages& list) {
    std::vector<std::string> out;
    for (const KeptPage& p : list.entries()) out.push_back(keptPageName(p.kind, p.id));
    return out;
}

TEST(KeptPages, KeepNewestFirstAndComeBackWhole) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "collections" / "c" / "favourites";
    {
        KeptPages list(file, 3);
        EXPECT_TRUE(list.entries().empty());
        list.put(page(K::Question, 17, "یک\tدو\nسه \\ چهار", "الف › ب"));
        list.put(page(K::Subject, 5));
        list.put(page(K::Question, 9));
        list.put(page(K::Question, 17, "again"));  // moves to the front
        EXPECT_EQ(namesOf(list), (std::vector<std::string>{"q17", "q9", "s5"}));
        list.put(page(K::Subject, 6));  // past the limit the oldest goes
        EXPECT_EQ(namesOf(list), (std::vector<std::string>{"s6", "q17", "q9"}));
        EXPECT_TRUE(list.remove(K::Question, 9));
        EXPECT_FALSE(list.remove(K::Question, 9));
        EXPECT_FALSE(list.contains(K::Subject, 17));
        EXPECT_TRUE(list.contains(K::Question, 17));
    }
    KeptPages again(file, 3);
    ASSERT_EQ(namesOf(again), (std::vector<std::string>{"s6", "q17"}));
    EXPECT_EQ(again.entries()[1].title, "again");
    EXPECT_EQ(again.entries()[1].time, 1767312017);
    again.put(page(K::Question, 1, "a\tb\nc\\d\re", "x › y"));
    KeptPages third(file, 3);
    EXPECT_EQ(third.entries()[0].title, "a\tb\nc\\d\re");
    EXPECT_EQ(third.entries()[0].path, "x › y");
    third.clear();
    EXPECT_TRUE(KeptPages(file, 3).entries().empty());
}

TEST(KeptPages, DamagedFileIsSetAsideAndBegunAfresh) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"another header", "something else\nq\t1\t5\tt\tp\n"},
        {"too few fields", "zarvel kept pages 1\nq\t1\t5\tt\n"},
        {"a bad kind", "zarvel kept pages 1\nx\t1\t5\tt\tp\n"},
        {"a bad id", "zarvel kept pages 1\nq\t-1\t5\tt\tp\n"},
        {"a bad time", "zarvel kept pages 1\nq\t1\tsoon\tt\tp\n"},
        {"a bad escape", "zarvel kept pages 1\nq\t1\t5\tt\\x\tp\n"},
        {"cut short", "zarvel kept pages 1\nq\t1\t5\tt\tp\nq\t2\t5"},
        {"not text at all", std::string("\0\1\2\3", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder tmp;
        const fs::path file = tmp.path() / "history";
        testing::writeFile(file, c.text);
        KeptPages list(file, 10);
        EXPECT_TRUE(list.entries().empty());
        EXPECT_EQ(testing::readFile(fs::path(file.string() + ".damaged")), c.text);
        EXPECT_FALSE(fs::exists(file));
        list.put(page(K::Question, 3));
        EXPECT_EQ(namesOf(KeptPages(file, 10)), std::vector<std::string>{"q3"});
    }
}

TEST(KeptPages, NamesInAddresses) {
    EXPECT_EQ(keptPageName(K::Question, 17), "q17");
    EXPECT_EQ(keptPageName(K::Subject, 5), "s5");
    ASSERT_TRUE(readKeptPageName("s5"));
    EXPECT_EQ(readKeptPageName("s5")->kind, K::Subject);
    EXPECT_EQ(readKeptPageName("q17")->id, 17);
    for (const char* bad : {"", "q", "17", "q-1", "q 1", "q1x", "z1", "q99999999999", "0"})
        EXPECT_FALSE(readKeptPageName(bad)) << bad;
}

TEST(KeptPages, FolderPerDataFolder) {
    const fs::path a = keptPagesFolder("/share", "/home/r/qa/data");
    EXPECT_EQ(a.parent_path(), fs::path("/share/collections"));
    EXPECT_TRUE(a.filename().string().starts_with("data-"));
    EXPECT_EQ(a, keptPagesFolder("/share", "/home/r/qa/./data/"));
    EXPECT_NE(a, keptPagesFolder("/share", "/home/r/other/data"));
}

TEST(AtomicFile, ReplacesWholeAndLeavesNothingBehind) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "new" / "folder" / "list";
    writeFileAtomically(file, "one\n");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(before.st_mode & 0777, 0600u);  // for this user alone
    writeFileAtomically(file, "two\n");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(testing::readFile(file), "two\n");
    // A new file renamed into place, never the old one written over.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

TEST(AtomicFile, FailureNamesTheFileAndKeepsWhatWasThere) {
    testing::TempFolder tmp;
    // A folder where the file should go: the rename fails once the new file is written.
    const fs::path file = tmp.path() / "list";
    fs::create_directories(file / "inside");
    try {
        writeFileAtomically(file, "new");
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_TRUE(testing::contains(f.what(), file.string())) << f.what();
    }
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zarvel
