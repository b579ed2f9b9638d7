// What each page is about, for the window's title and the web edition's, and the collection's
// name beside it.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// Two subjects, the second with 25 questions (two pages of the list); a title with markup.
std::string inserts() {
    std::string sql =
        "INSERT INTO groups VALUES (1, 0, 'کتاب‌ها', 1, 1, 25);"
        "INSERT INTO groups VALUES (2, 1, 'رمان <b>ایرانی</b>', 1, 0, 25);";
    for (int i = 1; i <= 25; ++i) {
        sql += "INSERT INTO qa VALUES (" + std::to_string(i) + ", 2, 'پرسش " + std::to_string(i) +
               (i == 3 ? " &amp; <i>پاسخ</i>" : "") + "', 'متن', 'پاسخ');";
    }
    return sql;
}

class PageTitle : public ::testing::Test {
protected:
    PageTitle() : reader_(openReader(makeCollection(tmp_.path(), inserts()), tmp_.path())) {
        reader_->activate();
        reader_->showBaseContent();
    }

    std::string titleAfter(const std::string& parameters, const content::SearchBox& box = {}) {
        browser::MemoryDocument page = shownPage(*reader_, parameters);
        reader_->fillAfterLoad(page, box);
        return reader_->pageTitle();
    }

    TempFolder tmp_;
    std::unique_ptr<engine::Reader> reader_;
};

TEST_F(PageTitle, NamesTheQuestionSubjectLetterOrSearchOfThePage) {
    EXPECT_EQ(reader_->pageTitle(), "");  // before the first page
    struct Case {
        std::string parameters;
        std::string title;
    };
    for (const Case& c :
         std::vector<Case>{{"", ""},  // the latest questions: the collection's own page
                           {"?id=0?page=2", ""},
                           {"?id=2?showId=7", "پرسش 7"},
                           {"?id=2?showId=3", "پرسش 3 & پاسخ"},
                           {"?id=2", "رمان ایرانی"},
                           {"?id=2?page=2", "رمان ایرانی، صفحه 2 از 2"},
                           {"?id=1", "کتاب‌ها"},
                           {"?id=2?alphabet=1", "حرف ب"},
                           {"?id=99", ""},              // a subject that is not there
                           {"?id=2?showId=999", ""},    // nor a question
                           {"?id=40?alphabet=1", ""}})  // nor a letter
    {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(titleAfter(c.parameters), c.title);
    }
}

TEST_F(PageTitle, AResultsPageSaysWhatWasSearched) {
    browser::MemoryDocument page = shownPage(*reader_, "?id=2");
    reader_->fillAfterLoad(page, {});
    ASSERT_TRUE(reader_->search(page, {"  پرسش ", false}, -1));
    EXPECT_EQ(reader_->pageTitle(), "جستجوي پرسش");
    // Its later pages are addresses of their own, searched again with the box's text.
    EXPECT_EQ(titleAfter("?id=-1?page=2", {"پرسش", false}), "جستجوي پرسش، صفحه 2 از 2");
}

TEST(CollectionName, TheSettingsTitleElseTheFolders) {
    struct Case {
        std::string folder;
        std::string title;  // [Reader] title
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"qa", "", "qa"},
                                           {"کتابخانه/data", "", "کتابخانه"},
                                           {"qa/data", "پرسش و پاسخ", "پرسش و پاسخ"}}) {
        SCOPED_TRACE(c.folder);
        TempFolder tmp;
        const fs::path made = makeCollection(tmp.path(), "");
        const fs::path data = tmp.path() / c.folder;
        fs::create_directories(data.parent_path());
        fs::rename(made, data);
        if (!c.title.empty()) {
            writeFile(data / "settings.ini",
                      readFile(data / "settings.ini") + "\n[Reader]\ntitle=" + c.title + "\n");
        }
        EXPECT_EQ(openReader(data, tmp.path())->collectionName(), c.name);
    }
}

}  // namespace
}  // namespace zarvel::testing
