#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/search_index/search_index_file.h"
#include "tests/support/test_support.h"
#include "tools/collection/large_collection.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;

// A build that runs out of room: the failure tells why, whichever of its workers met it
// first, not that the others were stopped because of it.
TEST(SearchIndexBuild, AFullDiskIsNamedNotTakenForAStop) {
    testing::TempFolder tmp;
    bench::CollectionShape shape;
    // One large part, whose worker is still at work when the small ones fail.
    shape.questions = 8000;
    shape.subjects = 80;
    shape.topLevelSubjects = 12;
    shape.bigSubjectQuestions = 5000;
    shape.scopedSubtreeQuestions = 200;
    shape.answerBytes = 300;
    bench::writeCollection(tmp.path() / "generated", shape);
    const Schema schema = readSchema(IniFile::load(tmp.path() / "generated" / "settings.ini"));
    const SearchIndexFile index(tmp.path() / "generated" / "large.sqlite", tmp.path() / "cache",
                                searchColumnsOf(schema));
    const fs::path said = tmp.path() / "said";

    // In a child whose files may not grow past 64 KiB, as on a full disk.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "built";
        try {
            index.build({}, nullptr, 8);
        } catch (const std::exception& e) {
            message = e.what();
        }
        testing::writeFile(said, message);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string message = testing::readFile(said);
    EXPECT_NE(message.find("disk"), std::string::npos) << message;  // SQLite's own words
    EXPECT_EQ(message.find("stopped"), std::string::npos) << message;
    EXPECT_FALSE(index.current());
    EXPECT_TRUE(fs::is_empty(index.file().parent_path()));
}

}  // namespace
}  // namespace zarvel::db
