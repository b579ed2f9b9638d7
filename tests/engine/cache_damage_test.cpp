#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/db/cache_file.h"
#include "app/db/page_checks.h"
#include "tests/support/cache_damage.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::engine {
namespace {

namespace fs = std::filesystem;
using testing::CacheFile;
using testing::Probe;

// The sample's reader with its copy and index built, and what the scan answers to each probe.
class CacheDamage : public ::testing::Test {
protected:
    CacheDamage() : data_(testing::copySample(tmp_.path())) {
        open()->searchIndexFile().build({});
        copy_ = testing::onlyFileIn(cache() / "snapshots");
        index_ = testing::onlyFileIn(cache() / "search");
        copyBytes_ = testing::readFile(copy_);
        indexBytes_ = testing::readFile(index_);
        fs::rename(index_, tmp_.path() / "aside");
        scanned_ = answers(*open());
        fs::rename(tmp_.path() / "aside", index_);
    }

    fs::path cache() const { return tmp_.path() / "cache"; }

    std::unique_ptr<Reader> open() {
        Reader::Options o;
        o.dataFolder = data_;
        o.cacheFolder = cache();
        o.startPageFolder = tmp_.path() / "pages";
        o.buildSearchIndex = false;
        auto reader = std::make_unique<Reader>(o);
        reader->activate();
        reader->showBaseContent();
        return reader;
    }

    static std::string answer(Reader& reader, const Probe& p) {
        browser::MemoryDocument page = testing::shownPage(reader, p.address);
        reader.fillAfterLoad(page, {});
        if (!p.phrase.empty()) reader.search(page, {p.phrase, false}, p.scope);
        return page.innerHtml("page_content") + page.innerHtml("google");
    }

    std::vector<std::string> answers(Reader& reader) {
        std::vector<std::string> out;
        for (const Probe& p : probes_) out.push_back(answer(reader, p));
        return out;
    }

    const std::string& scanned(const Probe& probe) const {
        for (std::size_t i = 0; i < probes_.size(); ++i) {
            if (probes_[i].address == probe.address && probes_[i].phrase == probe.phrase &&
                probes_[i].scope == probe.scope)
                return scanned_[i];
        }
        throw Failure("not a probe");
    }

    // The file as it was built, the damage found in it forgotten.
    void restore(const fs::path& file) {
        testing::writeFile(file, file == index_ ? indexBytes_ : copyBytes_);
        db::forgetPageDamage(file);
    }

    testing::TempFolder tmp_;
    fs::path data_;
    fs::path copy_;
    fs::path index_;
    std::string copyBytes_;
    std::string indexBytes_;
    const std::vector<Probe> probes_ = testing::sampleProbes();
    std::vector<std::string> scanned_;
};

TEST_F(CacheDamage, TheIndexAnswersAsTheScanDoes) {
    const auto reader = open();
    ASSERT_NE(reader->database().searchIndex(), nullptr);
    EXPECT_TRUE(answers(*reader) == scanned_);
}

// Damage found when read: the index goes and the scan answers for the rest of the run, the
// next run building it again; the copy of the Access file is read again at once.
TEST_F(CacheDamage, ADamagedCacheFileIsFoundAndTheCollectionAnswers) {
    for (const CacheFile kind : {CacheFile::Index, CacheFile::Copy}) {
        for (const testing::DamageCase& c : testing::sampleDamageCases()) {
            if (c.file != kind) continue;
            SCOPED_TRACE(c.what);
            const fs::path file = kind == CacheFile::Index ? index_ : copy_;
            restore(file);
            testing::flipInside(file, c.bytes(file), c.at, c.table);
            const std::string damaged = testing::readFile(file);
            {
                const auto reader = open();
                EXPECT_TRUE(answer(*reader, c.probe) == scanned(c.probe));
                if (kind == CacheFile::Index) {
                    EXPECT_FALSE(fs::exists(index_));
                    EXPECT_EQ(reader->database().searchIndex(), nullptr);
                } else {
                    ASSERT_TRUE(fs::exists(copy_));
                    EXPECT_TRUE(testing::readFile(copy_) != damaged);
                }
                EXPECT_TRUE(answers(*reader) == scanned_);
            }
            if (kind == CacheFile::Index) {
                EXPECT_TRUE(open()->searchIndexFile().build({}));
                const auto reader = open();
                EXPECT_NE(reader->database().searchIndex(), nullptr);
                EXPECT_TRUE(answers(*reader) == scanned_);
            }
        }
    }
}

// Wherever a bit flips, each answer is the scan's: the damage is found where it is read, or
// the answers never read it.
TEST_F(CacheDamage, ARandomFlipGivesTheRightAnswerOrIsFound) {
    constexpr int kRounds = 100;
    std::mt19937_64 random(19);
    for (const fs::path& file : {index_, copy_}) {
        for (int round = 0; round < kRounds; ++round) {
            restore(file);
            const std::uint64_t offset = random() % fs::file_size(file);
            const int bit = int(random() % 8);
            SCOPED_TRACE(file.parent_path().filename().string() + " byte " +
                         std::to_string(offset) + " bit " + std::to_string(bit));
            testing::flipBit(file, offset, bit);
            try {
                const auto reader = open();
                EXPECT_TRUE(answers(*reader) == scanned_);
            } catch (const Failure& f) {
                EXPECT_TRUE(testing::contains(f.what(), "damaged")) << f.what();
            }
        }
    }
}

// A cache file whose pages are whole but whose contents fail a query is the cache's too: the
// step runs again without it.
TEST_F(CacheDamage, AFailureThatComesFromACacheFileIsTheCaches) {
    const struct {
        const char* what;
        CacheFile file;
        const char* change;
        Probe probe;
    } cases[] = {
        {"a part of the index missing",
         CacheFile::Index,
         "DROP TABLE zarvel_text_1",
         {"", "تغذیه", 30}},
        // Read only by a search within a subject.
        {"a subject of a part the index lacks",
         CacheFile::Index,
         "UPDATE zarvel_part_subjects SET part = 99 WHERE subject = 31",
         {"", "تغذیه", 30}},
        {"the copy's table renamed",
         CacheFile::Copy,
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '\"qa\"', "
         "'\"qe\"'), name = 'qe', tbl_name = 'qe' WHERE name = 'qa'",
         {"?id=15", "", -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = c.file == CacheFile::Index ? index_ : copy_;
        restore(file);
        {
            db::SqliteHandle db = db::openCacheFile(file, SQLITE_OPEN_READWRITE);
            db::execute(db.get(), c.change);
        }
        const auto reader = open();
        EXPECT_TRUE(answer(*reader, c.probe) == scanned(c.probe));
        if (c.file == CacheFile::Index) {
            EXPECT_FALSE(fs::exists(index_));
        } else {
            EXPECT_TRUE(answers(*reader) == scanned_);
        }
    }
}

// A failure that remains without the index is not the index's: it stays, attached.
TEST(CacheBlame, AFailureOfTheCollectionItselfLeavesTheIndex) {
    const testing::TempFolder tmp;
    const fs::path data = testing::makeCollection(
        tmp.path(),
        "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 2);"
        "INSERT INTO qa VALUES (1, 1, 'کتاب خوب', 'متن', 'پاسخ'), (2, 1, 'کتاب', '', '');");
    testing::openReader(data, tmp.path())->searchIndexFile().build({});
    const auto indexed = testing::openReader(data, tmp.path());
    ASSERT_NE(indexed->database().searchIndex(), nullptr);
    indexed->activate();
    indexed->showBaseContent();
    const fs::path collection = data / "collection.sqlite";
    testing::overwritePages(collection, "qa");
    const std::string damaged = testing::readFile(collection);
    browser::MemoryDocument page = testing::shownPage(*indexed, "?id=1");
    try {
        indexed->search(page, {"کتاب", false}, -1);
        ADD_FAILURE() << "a search of damaged questions";
    } catch (const Failure& f) {
        EXPECT_TRUE(
            testing::contains(f.what(), "The database " + collection.string() + " is damaged"))
            << f.what();
    }
    EXPECT_TRUE(fs::exists(indexed->searchIndexFile().file()));
    EXPECT_NE(indexed->database().searchIndex(), nullptr);
    EXPECT_TRUE(testing::readFile(collection) == damaged);  // the user's file, never written
}

}  // namespace
}  // namespace zarvel::engine
