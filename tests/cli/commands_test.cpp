// zarvel-cli as a command-line tool: help, version, usage errors, failures, info, clean-cache.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/build_info.h"
#include "app/db/build_lock.h"
#include "tests/cli/cli_run.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/unopenable_collections.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// Every regular file under `folder`, for "nothing was written" checks.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

class Commands : public ::testing::Test {
protected:
    Commands() : data_(copySample(tmp_.path())) {}

    CliRun run(const std::vector<std::string>& args) { return runCli(args, tmp_.path()); }
    fs::path cache() const { return tmp_.path() / "cache" / "zarvel"; }

    TempFolder tmp_;
    fs::path data_;
};

TEST_F(Commands, HelpAndVersionAnswerOnStandardOutput) {
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"Usage: zarvel-cli", "render", "import", "info", "clean-cache",
                             "Exit status: 0 done, 1 failure", "2 wrong usage"})
        EXPECT_TRUE(contains(help.out, part)) << part << "\n" << help.out;
    // Where the caches live, as this run sees it.
    EXPECT_TRUE(contains(help.out, cache().string())) << help.out;

    const CliRun render = run({"render", "--help"});
    EXPECT_EQ(render.status, 0);
    for (const char* part : {"--data", "--search", "--exact", "--scope", "address"})
        EXPECT_TRUE(contains(render.out, part)) << part;

    const CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with(std::string("zarvel-cli ") + build::kVersion + "\n"))
        << version.out;
    EXPECT_TRUE(contains(version.out, "SQLite 3.")) << version.out;
    EXPECT_TRUE(contains(version.out, "libmdb ")) << version.out;
}

TEST_F(Commands, WrongUsageExitsTwoWithTheUsageOnStandardError) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"show"},
                                               {"--colour"},
                                               {"render", "--colour"},
                                               {"render", "--search", "ab", "--scope", "x"},
                                               {"render", "--exact"},
                                               {"info", "--data"},
                                               {"info", "extra"},
                                               {"clean-cache", "--all"}}) {
        const CliRun r = run(args);
        const std::string shown = args.empty() ? "(none)" : args.front();
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_TRUE(r.err.starts_with("zarvel-cli: ")) << r.err;
        EXPECT_TRUE(contains(r.err, "usage: zarvel-cli render")) << r.err;
    }
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_TRUE(run({"show"}).err.starts_with("zarvel-cli: unknown command show\n"));
    EXPECT_TRUE(run({"--colour"}).err.starts_with("zarvel-cli: unknown option --colour\n"));
    EXPECT_TRUE(run({}).err.starts_with("zarvel-cli: no command given\n"));
}

TEST_F(Commands, ACollectionThatCannotBeOpenedFailsNamingTheFile) {
    fs::copy_file(data_ / "sample.mdb", data_ / "second.mdb");
    std::vector<Unopenable> cases = makeUnopenableFiles(tmp_.path());
    cases.push_back({tmp_.path() / "lonely", "has no settings.ini"});
    cases.push_back({data_ / "second.mdb", "names the database sample.mdb instead"});
    for (const auto& c : cases) {
        for (const char* command : {"render", "info", "import", "clean-cache"}) {
            const CliRun r = run({command, "--data", c.named.string()});
            EXPECT_EQ(r.status, 1) << command << " " << c.named;
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(r.err.starts_with("zarvel-cli: ")) << r.err;
            EXPECT_TRUE(contains(r.err, c.named.string())) << r.err;
            EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_FALSE(fs::exists(data_ / "Tirmand.html"));
}

TEST_F(Commands, ACollectionIsNamedByItsFolderItsDatabaseOrItsSettings) {
    for (const fs::path& named : {data_, data_ / "sample.mdb", data_ / "settings.ini"}) {
        const CliRun r = run({"info", "--data", named.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("data folder: " + data_.string() + "\n")) << r.out;
    }
}

TEST_F(Commands, InfoTellsTheCachesAndRowsAndBuildsNothing) {
    const fs::path mdb = data_ / "sample.mdb";
    const CliRun before = run({"info", "--data", data_.string()});
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_TRUE(contains(before.out, "collection: " + mdb.string() + " (" +
                                         std::to_string(fs::file_size(mdb)) + " bytes)\n"))
        << before.out;
    EXPECT_TRUE(contains(before.out, "snapshot: " + (cache() / "snapshots").string()));
    EXPECT_TRUE(contains(before.out, ".sqlite (missing)\nsearch index: ")) << before.out;
    EXPECT_TRUE(before.out.ends_with(
        ".sqlite (missing)\ngroups: 36 rows (as the Access file records them)\n"
        "qa: 110 rows (as the Access file records them)\n"))
        << before.out;
    EXPECT_FALSE(fs::exists(cache()));

    ASSERT_EQ(run({"import", "--data", data_.string()}).status, 0);
    const std::vector<fs::path> built = filesUnder(cache());
    ASSERT_EQ(built.size(), 2u);
    const CliRun after = run({"info", "--data", data_.string()});
    ASSERT_EQ(after.status, 0) << after.err;
    for (const fs::path& file : built) {
        EXPECT_TRUE(contains(after.out, file.string() + " (" + std::to_string(fs::file_size(file)) +
                                            " bytes, current)\n"))
            << file << "\n"
            << after.out;
    }
    EXPECT_TRUE(after.out.ends_with("groups: 36 rows\nqa: 110 rows\n")) << after.out;

    // A changed Access file: both caches are out of date.
    fs::last_write_time(mdb, fs::last_write_time(mdb) + std::chrono::hours(1));
    const CliRun changed = run({"info", "--data", data_.string()});
    EXPECT_EQ(changed.status, 0);
    EXPECT_FALSE(contains(changed.out, ", current)")) << changed.out;
    EXPECT_TRUE(contains(changed.out, " bytes, stale)\nsearch index: ")) << changed.out;
    EXPECT_EQ(filesUnder(cache()), built);
}

TEST_F(Commands, InfoOnASqliteCollection) {
    TempFolder other;
    const fs::path data =
        makeCollection(other.path(),
                       "INSERT INTO groups VALUES (1, 0, 'a', 1, 0, 1);"
                       "INSERT INTO qa VALUES (1, 1, 't', 'q', 'a'), (2, 1, 't', 'q', 'a');");
    const CliRun r = run({"info", "--data", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "snapshot: none (the SQLite file is read as it is)\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("(missing)\ngroups: 1 rows\nqa: 2 rows\n")) << r.out;
}

TEST_F(Commands, CleanCacheRemovesOnlyThisProgramsFiles) {
    TempFolder other;
    const fs::path second = copySample(other.path());
    for (const fs::path& data : {data_, second}) {
        ASSERT_EQ(run({"import", "--data", data.string()}).status, 0);
    }
    // Files that are not this program's, in its folders and beside them.
    writeFile(cache() / "snapshots" / "notes.txt", "mine");
    writeFile(cache() / "readme", "mine");
    const std::vector<fs::path> all = filesUnder(cache());
    ASSERT_EQ(all.size(), 6u);

    const CliRun one = run({"clean-cache", "--data", second.string()});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::vector<fs::path> left = filesUnder(cache());
    ASSERT_EQ(left.size(), 4u);
    for (const fs::path& file : all) {
        const bool removed = std::find(left.begin(), left.end(), file) == left.end();
        EXPECT_EQ(removed, contains(one.out, "removed " + file.string() + " (")) << file;
    }
    EXPECT_TRUE(contains(one.out, "\nremoved 2 files, ")) << one.out;
    // The first collection's caches are still current.
    EXPECT_TRUE(contains(run({"info", "--data", data_.string()}).out, "current"));

    const CliRun rest = run({"clean-cache"});
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(filesUnder(cache()),
              (std::vector<fs::path>{cache() / "readme", cache() / "snapshots" / "notes.txt"}));
    EXPECT_TRUE(contains(rest.out, "\nremoved 2 files, ")) << rest.out;

    const CliRun again = run({"clean-cache"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "nothing to remove in " + cache().string() + "\n");
}

// The index's folder taken by something else: import fails with the reason, and keeps the
// snapshot it has already put in place.
TEST_F(Commands, ImportFailsWhenTheSearchIndexCannotBeBuilt) {
    const struct {
        const char* name;
        std::function<void(const fs::path& search)> plant;
        const char* says;
    } cases[] = {
        {"a link to another folder",
         [&](const fs::path& search) {
             fs::create_directories(tmp_.path() / "elsewhere");
             fs::create_directory_symlink(tmp_.path() / "elsewhere", search);
         },
         "is not a folder of this user's own"},
        {"a file", [](const fs::path& search) { writeFile(search, "not a folder"); },
         "is not a folder of this user's own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache());
        fs::create_directories(cache());
        c.plant(cache() / "search");
        const CliRun r = run({"import", "--data", data_.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(
            r.err, "zarvel-cli: Cannot build the search index " + (cache() / "search").string()))
            << r.err;
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
        EXPECT_TRUE(fs::is_empty(tmp_.path() / "elsewhere"));
        // The snapshot is whole: the reader answers from it.
        const CliRun info = run({"info", "--data", data_.string()});
        EXPECT_TRUE(contains(info.out, "bytes, current)\nsearch index:")) << info.out;
        EXPECT_TRUE(info.out.ends_with("groups: 36 rows\nqa: 110 rows\n")) << info.out;
    }
}

// Builds killed midway leave their files; whether a build still runs is its build lock's to
// say, since the pid in a file's name may be another process's by now.
TEST_F(Commands, InfoAndCleanCacheTellKilledBuildsFromRunningOnes) {
    ASSERT_EQ(run({"import", "--data", data_.string()}).status, 0);
    const std::vector<fs::path> built = filesUnder(cache());
    ASSERT_EQ(built.size(), 2u);
    const fs::path index = built[0].parent_path().filename() == "search" ? built[0] : built[1];
    const fs::path snapshot = index == built[0] ? built[1] : built[0];
    // A process that has ended, and one that lives but builds nothing (this test).
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const auto unfinished = [](const fs::path& of, pid_t pid, const std::string& rest) {
        return fs::path(of.string() + ".building." + std::to_string(pid) + "." + rest);
    };
    const std::vector<fs::path> left = {
        unfinished(index, ended, "0123456789abcdef.0"),
        unfinished(index, ended, "0123456789abcdef.1"),
        unfinished(snapshot, ::getpid(), "0123456789abcdef"),
    };
    for (const fs::path& file : left) writeFile(file, "half a file");
    const fs::path running = unfinished(index, ::getpid(), "fedcba9876543210");
    writeFile(running, "being written");
    auto lock = std::make_unique<db::BuildLock>(index, "search index");

    const CliRun info = run({"info", "--data", data_.string()});
    EXPECT_TRUE(contains(info.out,
                         "being built: 1 file\nleft by builds that ended: 3 files, 33 "
                         "bytes (clean-cache removes them)\ngroups: "))
        << info.out;

    const CliRun clean = run({"clean-cache", "--data", data_.string()});
    ASSERT_EQ(clean.status, 0) << clean.err;
    for (const fs::path& file : left) {
        EXPECT_TRUE(contains(clean.out, "removed " + file.string() + " (11 bytes)")) << clean.out;
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_TRUE(contains(clean.out, "left " + running.string() + " (a build is running)"))
        << clean.out;
    EXPECT_TRUE(fs::exists(running));

    // The build is over: its file goes too, with the whole cache.
    lock.reset();
    const CliRun after = run({"info", "--data", data_.string()});
    EXPECT_TRUE(contains(after.out, "left by builds that ended: 1 file, 13 bytes")) << after.out;
    const CliRun all = run({"clean-cache"});
    EXPECT_TRUE(contains(all.out, "removed " + running.string() + " (13 bytes)")) << all.out;
    EXPECT_FALSE(fs::exists(running));
}

TEST_F(Commands, WithoutDataTheBundledSampleIsUsedAndNotWritten) {
    const fs::path sample = build::kSourceData;
    const std::vector<fs::path> before = filesUnder(sample);
    const CliRun info = run({"info"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(info.out.starts_with("data folder: " + sample.string() + "\n")) << info.out;

    const CliRun render = run({"render", "?id=17"});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(contains(render.out, "\"dataDir\":\"" + sample.string() + "/\"")) << render.out;
    // The shared files are never written: the menu page went to the cache.
    EXPECT_EQ(filesUnder(sample), before);
    // (A menu page that a run from the source tree left there is reused instead.)
    if (!fs::exists(sample / "Tirmand.html")) {
        EXPECT_EQ(filesUnder(cache() / "menus").size(), 1u);
    }
}

}  // namespace
}  // namespace zarvel::testing
