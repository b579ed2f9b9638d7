#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "tests/support/forgiving_examples.h"

namespace zarvel::search {
namespace {

namespace fs = std::filesystem;

// The examples through the reader's search, by each rule, with the index and without it.
TEST(ForgivingSearch, TheExamplesHoldWithAndWithoutTheIndex) {
    for (const text::SearchFolding folding :
         {text::SearchFolding::Full, text::SearchFolding::Letters}) {
        const bool full = folding == text::SearchFolding::Full;
        testing::TempFolder tmp;
        const fs::path data = testing::makeForgivingCollection(tmp.path(), folding);
        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(std::string(full ? "full rule" : "letters rule") +
                         (indexed ? ", with the index" : ", without the index"));
            engine::Reader::Options options;
            options.dataFolder = data;
            options.cacheFolder = tmp.path() / (indexed ? "indexed" : "scan");
            options.startPageFolder = tmp.path() / "pages";
            options.buildSearchIndex = false;
            if (indexed) engine::Reader(options).searchIndexFile().build({});
            engine::Reader reader(options);
            ASSERT_EQ(reader.database().searchIndex() != nullptr, indexed);
            ASSERT_EQ(reader.database().folding(), folding);
            reader.activate();
            reader.showBaseContent();
            for (const testing::ForgivingExample& e : testing::forgivingExamples()) {
                browser::MemoryDocument page = testing::shownPage(reader, "?id=1");
                ASSERT_TRUE(reader.search(page, {e.phrase, false}, -1)) << e.phrase;
                EXPECT_EQ(testing::listedQuestions(page.innerHtml("page_content")),
                          full ? e.full : e.letters)
                    << e.phrase;
            }
        }
    }
}

}  // namespace
}  // namespace zarvel::search
