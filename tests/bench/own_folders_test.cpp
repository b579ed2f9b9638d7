// A benchmark's programs run in the benchmark's own folders whatever the caller's environment
// says: the caller's HOME and XDG folders never reach them, and a side's own value is the one
// the program sees.

#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bench/support/process.h"
#include "tests/support/test_support.h"

namespace zarvel::bench {
namespace {

namespace fs = std::filesystem;
using testing::contains;

// The values that a started program sees for `name`: one, unless it got the name twice.
std::vector<std::string> seen(const std::string& environment, std::string_view name) {
    std::vector<std::string> values;
    std::istringstream lines(environment);
    const std::string prefix = std::string(name) + "=";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
    }
    return values;
}

class OwnFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // A desktop session's folders, and a user's running window and last page in them.
        for (const std::string_view name : kOwnFolderVariables) {
            const fs::path folder = user_.path() / std::string(name);
            fs::create_directories(folder);
            ::setenv(std::string(name).c_str(), folder.c_str(), 1);
        }
        useOwnFolders(own_.path());
    }

    testing::TempFolder user_;
    testing::TempFolder own_;
};

TEST_F(OwnFolders, EveryProgramGetsTheBenchmarksFoldersOnce) {
    const struct {
        std::string_view name;
        const char* folder;
    } cases[] = {{"HOME", "home"},
                 {"XDG_CACHE_HOME", "cache"},
                 {"XDG_CONFIG_HOME", "config"},
                 {"XDG_DATA_HOME", "data"},
                 {"XDG_RUNTIME_DIR", "runtime"}};
    const std::string env = runProcess({"env"}, {}, {}, true).output;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const std::vector<std::string> values = seen(env, c.name);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(fs::path(values[0]), own_.path() / c.folder);
        EXPECT_TRUE(fs::is_directory(values[0]));
    }
    EXPECT_EQ(fs::status(own_.path() / "runtime").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(OwnFolders, ASidesOwnValueIsTheOneItSees) {
    const fs::path indexed = own_.path() / "xdg-indexed";
    const std::string env =
        runProcess({"env"}, {}, {"XDG_CACHE_HOME=" + indexed.string(), "ZARVEL_X=1"}, true).output;
    EXPECT_EQ(seen(env, "XDG_CACHE_HOME"), std::vector<std::string>{indexed.string()});
    EXPECT_EQ(seen(env, "ZARVEL_X"), std::vector<std::string>{"1"});
    EXPECT_EQ(seen(env, "XDG_RUNTIME_DIR"),
              std::vector<std::string>{(own_.path() / "runtime").string()});
}

TEST_F(OwnFolders, TheReaderKeepsItsFilesInTheBenchmarksCache) {
    const std::string sample = (testing::testData() / "sample").string();
    const std::string info =
        runProcess({ZARVEL_CLI, "info", "--data", sample}, {}, {}, true).output;
    EXPECT_TRUE(contains(info, "snapshot: " + (own_.path() / "cache" / "zarvel").string())) << info;
    EXPECT_FALSE(contains(info, user_.path().string())) << info;

    const fs::path indexed = own_.path() / "xdg-indexed";
    const std::string other = runProcess({ZARVEL_CLI, "info", "--data", sample}, {},
                                         {"XDG_CACHE_HOME=" + indexed.string()}, true)
                                  .output;
    EXPECT_TRUE(contains(other, "search index: " + (indexed / "zarvel").string())) << other;
}

TEST_F(OwnFolders, WhatAReaderRememberedStartsEmptyTheCacheStays) {
    testing::writeFile(own_.path() / "config" / "last-page", "?id=14");
    testing::writeFile(own_.path() / "runtime" / "window.lock", "1");
    testing::writeFile(own_.path() / "cache" / "index", "kept");
    useOwnFolders(own_.path());
    EXPECT_TRUE(fs::is_empty(own_.path() / "config"));
    EXPECT_TRUE(fs::is_empty(own_.path() / "runtime"));
    EXPECT_EQ(testing::readFile(own_.path() / "cache" / "index"), "kept");
}

}  // namespace
}  // namespace zarvel::bench
