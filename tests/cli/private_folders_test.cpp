// Where the programs keep their files: folders of the user's alone, and a temporary one when
// neither the cache nor the runtime folder can be used.

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_run.h"
#include "tests/cli/json_object.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& folder) {
    struct stat st {};
    EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    return st.st_mode & 0777;
}

TEST(PrivateFolders, TheProgramsFoldersAreTheUsersAloneAndOlderOnesAreMended) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "folders a reader of before made" : "no folders yet");
        TempFolder home;
        const fs::path data = copySample(home.path());
        const std::vector<fs::path> ours = {home.path() / "cache" / "zarvel",
                                            home.path() / "run" / "zarvel"};
        if (older) {
            for (const fs::path& folder : ours) {
                fs::create_directories(folder);
                ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            }
        }
        const CliRun r = runCli({"render", "--data", data.string()}, home.path());
        ASSERT_EQ(r.status, 0) << r.err;
        for (const fs::path& folder : ours) EXPECT_EQ(modeOf(folder), 0700u) << folder;
        if (!older) {
            EXPECT_EQ(modeOf(home.path() / "cache"), 0700u);
        }
    }
}

// A file where the cache and the runtime folders would be: nothing can be made there.
TEST(PrivateFolders, WithoutACacheOrRuntimeFolderARunKeepsItsFilesInATemporaryOne) {
    TempFolder other;
    const std::vector<fs::path> collections = {
        makeCollection(other.path(),
                       "INSERT INTO groups VALUES (1, 0, 'نخست', 1, 0, 1);"
                       "INSERT INTO qa VALUES (7, 1, 'پرسش', 'متن', 'پاسخ');"),
        copySample(other.path() / "access"),
    };
    for (const fs::path& data : collections) {
        SCOPED_TRACE(data);
        TempFolder home;
        writeFile(home.path() / "cache", "not a folder");
        writeFile(home.path() / "run", "not a folder");
        const CliRun r = runCli({"render", "--data", data.string()}, home.path());
        ASSERT_EQ(r.status, 0) << r.err;
        const auto page = parseJsonObject(r.out);
        ASSERT_TRUE(page.has_value()) << r.out;
        EXPECT_TRUE(contains(page->at("page_content"), "<table")) << r.out;
        // Said once, whatever needed the folder (the start page, the menu page, the copy of an
        // Access file, the search index).
        const std::string said = "; this run keeps its files in ";
        const std::size_t at = r.err.find(said);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("zarvel-cli: cannot use ")) << r.err;
        const std::size_t from = at + said.size();
        const fs::path temporary = r.err.substr(from, r.err.find(',', from) - from);
        EXPECT_TRUE(page->at("indexPath").starts_with(temporary.string() + "/")) << r.out;
        // The run's end took it away.
        EXPECT_FALSE(fs::exists(temporary)) << temporary;
    }
}

}  // namespace
}  // namespace zarvel::testing
