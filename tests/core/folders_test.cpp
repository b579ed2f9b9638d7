#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/viewer_state.h"
#include "tests/support/test_support.h"

namespace zarvel {
namespace {

TEST(Folders, AddressFormIsAbsoluteSlashedAndPercentEncoded) {
    EXPECT_EQ(addressForm("/home/u/zarvel/data"), "/home/u/zarvel/data");
    EXPECT_EQ(addressForm("/tmp/my data?#%;\"/"), "/tmp/my%20data%3F%23%25%3B%22/");
    EXPECT_EQ(addressForm("/tmp/داده"), "/tmp/%D8%AF%D8%A7%D8%AF%D9%87");
    EXPECT_EQ(addressForm("/a/./b/../c"), "/a/c");
}

TEST(Folders, PrivateFolderIsMode0700AndARepairedModeSticks) {
    testing::TempFolder tmp;
    const auto folder = tmp.path() / "one" / "two";
    makePrivateFolder(folder);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The missing folders above it too ("zarvel" above "snapshots").
    ASSERT_EQ(::stat(folder.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder.c_str(), 0755);
    makePrivateFolder(folder);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Folders, ASymlinkOrAFileIsNotAcceptedAsPrivateFolder) {
    testing::TempFolder tmp;
    std::filesystem::create_directory(tmp.path() / "real");
    std::filesystem::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
    EXPECT_THROW(makePrivateFolder(tmp.path() / "link"), Failure);
    testing::writeFile(tmp.path() / "file", "x");
    EXPECT_THROW(makePrivateFolder(tmp.path() / "file"), Failure);
}

TEST(Folders, EachDataFolderHasItsOwnStartPageFolder) {
    testing::TempFolder tmp;
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    const auto a = startPageFolder("/data/one");
    const auto b = startPageFolder("/data/two");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), tmp.path() / "zarvel");
    EXPECT_EQ(startPageFolder("/data/one/"), a);
}

TEST(Folders, FixedPathsOfTheViewerState) {
    ViewerState state;
    setFixedPaths(state, "/srv/my data/", "/run/user/1/zarvel/abc");
    EXPECT_EQ(state.dataFolder, "/srv/my data/");
    EXPECT_EQ(state.dataDir, "/srv/my%20data/");
    EXPECT_EQ(state.indexFile, "/run/user/1/zarvel/abc/mTemp.html");
    EXPECT_EQ(state.indexPath, "/run/user/1/zarvel/abc/mTemp.html");
    EXPECT_EQ(state.menuPagePath, "/srv/my data/Tirmand.html");
    EXPECT_EQ(state.pageSize, 20);
}

TEST(ViewerState, StartsWithTheInitialValues) {
    const ViewerState s;
    EXPECT_EQ(s.currentId, 0);
    EXPECT_EQ(s.recordCount, 0);
    EXPECT_EQ(s.currentPage, 0);
    EXPECT_EQ(s.pageCount, 0);
    EXPECT_EQ(s.pageSize, 0);
    EXPECT_FALSE(s.searchMode);
    EXPECT_FALSE(s.historyJump);
    EXPECT_EQ(s.historyIndex, 0);
    EXPECT_TRUE(s.historyUrls.empty());
    EXPECT_TRUE(s.scopeIds.empty());
    EXPECT_TRUE(s.breadcrumb.empty());
}

}  // namespace
}  // namespace zarvel
