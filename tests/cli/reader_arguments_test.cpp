// The desktop reader's command line, answered without a display: help, version, wrong usage
// and collections that cannot be opened.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/build_info.h"
#include "tests/cli/cli_run.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/unopenable_collections.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

class ReaderArguments : public ::testing::Test {
protected:
    CliRun run(const std::vector<std::string>& args) {
        return runProgram(ZARVEL_READER, args, tmp_.path());
    }
    TempFolder tmp_;
};

TEST_F(ReaderArguments, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        const CliRun help = run({option});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(
            "usage: zarvel [--new-window] [--data DIR] [--page PAGE] [COLLECTION]\n"))
            << help.out;
        for (const char* part : {"--data DIR", "--page PAGE", "--version", "Ctrl+O", ".accdb",
                                 "Exit status", "2 wrong usage"})
            EXPECT_TRUE(contains(help.out, part)) << part;
        // Where the recent collections and the caches are kept, as this run sees it.
        EXPECT_TRUE(contains(help.out, (tmp_.path() / "config" / "zarvel").string()));
        EXPECT_TRUE(contains(help.out, (tmp_.path() / "cache" / "zarvel").string()));
    }
    const CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with(std::string("zarvel ") + build::kVersion + "\nQt 6."))
        << version.out;
    EXPECT_TRUE(contains(version.out, "SQLite 3.") && contains(version.out, "libmdb "));
}

TEST_F(ReaderArguments, WrongUsageExitsTwo) {
    const fs::path data = copySample(tmp_.path());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--colour"},
             {"--data"},
             {(data / "sample.mdb").string(), (data / "sample.mdb").string()},
             {"--data", data.string(), (data / "sample.mdb").string()},
             // A page that no run could open.
             {"--page", "?id=x"},
             {"--page", "?id=-1?page=2"},
             {"--page", "id=3"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("zarvel: ")) << r.err;
        EXPECT_TRUE(contains(r.err, "usage: zarvel [--new-window] [--data DIR]")) << r.err;
    }
}

TEST_F(ReaderArguments, ACollectionThatCannotBeOpenedIsNamed) {
    const fs::path data = copySample(tmp_.path());
    const std::vector<Unopenable> cases = makeUnopenableFiles(tmp_.path());
    for (const auto& c : cases) {
        const CliRun r = run({c.named.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("zarvel: The file " + c.named.string() + " ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        EXPECT_FALSE(contains(r.err, "no display")) << r.err;
    }
    // --data with a file takes it as a collection's file as well.
    const CliRun viaData = run({"--data", (tmp_.path() / "notes.txt").string()});
    EXPECT_EQ(viaData.status, 1);
    EXPECT_TRUE(contains(viaData.err, "is not a collection")) << viaData.err;
    // A good file gets past the check, to the missing display.
    const CliRun good = run({(data / "sample.mdb").string()});
    EXPECT_EQ(good.status, 1);
    EXPECT_TRUE(good.err.starts_with("zarvel: no display")) << good.err;
    EXPECT_FALSE(fs::exists(tmp_.path() / "cache"));
    EXPECT_FALSE(fs::exists(tmp_.path() / "config"));
    EXPECT_FALSE(fs::exists(data / "Tirmand.html"));
}

}  // namespace
}  // namespace zarvel::testing
