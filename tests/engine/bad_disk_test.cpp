// Cache files that the disk gives back damaged while they are being built: the failure is the
// cache's, never the collection's, nothing of the build is left, and a sound disk builds them.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/engine/reader.h"
#include "tests/support/bad_disk.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::engine {
namespace {

namespace fs = std::filesystem;

// Beneath the page checks, before they are first used.
const bool kBadDisk = testing::installBadDisk();

// The files of builds in progress; finished ones are renamed.
constexpr char kBuilding[] = ".building.";

class BadDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kBadDisk); }
    void TearDown() override { testing::spoilReadsOf({}); }

    std::unique_ptr<Reader> open(const fs::path& data) {
        Reader::Options o;
        o.dataFolder = data;
        o.cacheFolder = cache();
        o.startPageFolder = tmp_.path() / "pages";
        o.buildSearchIndex = false;
        return std::make_unique<Reader>(o);
    }
    fs::path cache() const { return tmp_.path() / "cache"; }

    testing::TempFolder tmp_;
};

TEST_F(BadDisk, AnIndexDamagedWhileBuiltIsTheCachesAndTheNextBuildTakesIt) {
    const fs::path data =
        testing::makeCollection(tmp_.path() / "collection",
                                "INSERT INTO groups VALUES (1, 0, 'سلامت', 1, 0, 2);"
                                "INSERT INTO qa VALUES (1, 1, 'پرسش', 'متن', 'پاسخ درمان');"
                                "INSERT INTO qa VALUES (2, 1, 'پرسش دو', 'متن', 'درمان');");
    std::unique_ptr<Reader> reader = open(data);
    testing::spoilReadsOf(kBuilding);
    try {
        reader->buildSearchIndex({});
        FAIL() << "built on a disk that spoils what it reads back";
    } catch (const Failure& f) {
        const std::string said = f.what();
        EXPECT_EQ(f.kind(), Failure::Kind::DamagedCache) << said;
        EXPECT_TRUE(said.starts_with("The search index ")) << said;
        EXPECT_NE(said.find("was damaged on the disk while it was built"), std::string::npos)
            << said;
        EXPECT_NE(said.find("searches read the whole text"), std::string::npos) << said;
        EXPECT_EQ(said.find("The database " + (data / "collection.sqlite").string() + " is"),
                  std::string::npos)
            << said;
    }
    EXPECT_TRUE(fs::is_empty(reader->searchIndexFile().file().parent_path()));

    testing::spoilReadsOf({});
    EXPECT_TRUE(reader->buildSearchIndex({}));
    EXPECT_TRUE(reader->searchIndexFile().current());
}

TEST_F(BadDisk, ACopyDamagedWhileBuiltIsTheCachesAndTheNextStartReadsTheAccessFile) {
    const fs::path data = testing::copySample(tmp_.path());
    testing::spoilReadsOf(kBuilding);
    try {
        open(data);
        FAIL() << "opened on a disk that spoils what it reads back";
    } catch (const Failure& f) {
        const std::string said = f.what();
        EXPECT_EQ(f.kind(), Failure::Kind::DamagedCache) << said;
        EXPECT_TRUE(said.starts_with("The cached copy ")) << said;
        EXPECT_NE(
            said.find("of the Access database " + fs::canonical(data / "sample.mdb").string() +
                      " was damaged on the disk while it was built"),
            std::string::npos)
            << said;
        EXPECT_NE(said.find("read again at the next start"), std::string::npos) << said;
    }
    EXPECT_TRUE(fs::is_empty(cache() / "snapshots"));

    testing::spoilReadsOf({});
    EXPECT_TRUE(open(data)->database().snapshotRebuilt());
}

}  // namespace
}  // namespace zarvel::engine
