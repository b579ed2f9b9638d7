#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace zarvel::search {
namespace {

namespace fs = std::filesystem;

// Titles that begin with کتاب in its spellings, others that hold it, and some that do not.
fs::path suggestionCollection(const fs::path& into, std::string_view settings = {}) {
    std::string rows =
        "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 30), (2, 0, 'دو', 2, 0, 1);"
        "INSERT INTO qa VALUES (1, 1, 'درباره کتاب', '', ''), (2, 1, 'کتاب خوب', '', ''),"
        " (3, 2, 'كتابخانه', '', ''), (4, 1, 'کِتاب', '', ''), (5, 1, 'نه', 'کتاب', 'کتاب'),"
        " (6, 1, '  کتاب با فاصله', '', ''), (7, 1, NULL, 'کتاب', ''),"
        " (8, 1, 'دفترکتا', 'ب', ''), (9, 1, 'کتا ب', '', '')";
    for (int id = 10; id < 22; ++id)
        rows +=
            ", (" + std::to_string(id) + ", 1, 'پرسش " + std::to_string(id) + " از کتاب', '', '')";
    const fs::path data = testing::makeCollection(into, rows + ";");
    if (!settings.empty()) {
        testing::writeFile(data / "settings.ini", testing::readFile(data / "settings.ini") +
                                                      "\n[Reader]\n" + std::string(settings) +
                                                      "\n");
    }
    return data;
}

std::unique_ptr<engine::Reader> indexedReader(const fs::path& data, const fs::path& work,
                                              bool indexed = true) {
    engine::Reader::Options options;
    options.dataFolder = data;
    options.cacheFolder = work / "cache";
    options.startPageFolder = work / "pages";
    options.buildSearchIndex = false;
    if (indexed) engine::Reader(options).searchIndexFile().build({});
    return std::make_unique<engine::Reader>(options);
}

std::vector<std::string> ids(const std::optional<std::vector<content::Suggestion>>& found) {
    std::vector<std::string> out;
    if (found) {
        for (const content::Suggestion& s : *found) out.push_back(s.id);
    }
    return out;
}

TEST(Suggestions, TitlesThatBeginWithThePhraseComeFirstThenTheOthersInTheSearchsOrder) {
    testing::TempFolder tmp;
    const auto reader = indexedReader(suggestionCollection(tmp.path()), tmp.path());
    const auto found = reader->suggest("کتاب");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(ids(found),
              (std::vector<std::string>{"2", "3", "4", "6", "1", "10", "11", "12", "13", "14"}));
    EXPECT_EQ((*found)[1].subject, "2");
    EXPECT_EQ((*found)[1].title, "كتابخانه");  // as stored
    EXPECT_EQ(content::suggestionParameters((*found)[1]), "?id=2?showId=3");

    // The rule of the search: a space of the phrase matches nothing too; none of a title is
    // taken from another column.
    EXPECT_EQ(ids(reader->suggest(" كتاب خانه ")), (std::vector<std::string>{"3"}));
    EXPECT_EQ(ids(reader->suggest("کتا ب")),
              (std::vector<std::string>{"2", "3", "4", "6", "9", "1", "10", "11", "12", "13"}));
    EXPECT_EQ(ids(reader->suggest("فاصله")), (std::vector<std::string>{"6"}));
    EXPECT_EQ(ids(reader->suggest("ژژ")), std::vector<std::string>{});
    // Too short for a search, too long for the box: none.
    EXPECT_FALSE(reader->suggest("ک").has_value());
    EXPECT_FALSE(reader->suggest(std::string(201, 'a')).has_value());
}

TEST(Suggestions, TheLettersRuleKeepsItsOwnSpellings) {
    testing::TempFolder tmp;
    const auto reader =
        indexedReader(suggestionCollection(tmp.path(), "search_folding=letters"), tmp.path());
    EXPECT_EQ(ids(reader->suggest("کتاب")),
              (std::vector<std::string>{"2", "3", "6", "1", "10", "11", "12", "13", "14", "15"}));
}

TEST(Suggestions, NoneWhenTurnedOffOrWithoutTheIndex) {
    testing::TempFolder tmp;
    const fs::path off = suggestionCollection(tmp.path() / "off", "suggestions=0");
    EXPECT_FALSE(indexedReader(off, tmp.path() / "off")->suggest("کتاب").has_value());

    const fs::path data = suggestionCollection(tmp.path() / "plain");
    EXPECT_FALSE(indexedReader(data, tmp.path() / "plain", false)->suggest("کتاب").has_value());

    // A reader's own choice holds over the collection's.
    engine::Reader::Options options;
    options.dataFolder = off;
    options.cacheFolder = tmp.path() / "off" / "cache";
    options.startPageFolder = tmp.path() / "off" / "pages";
    options.buildSearchIndex = false;
    options.choices.suggestions = true;
    EXPECT_EQ(ids(engine::Reader(options).suggest("فاصله")), (std::vector<std::string>{"6"}));
}

}  // namespace
}  // namespace zarvel::search
