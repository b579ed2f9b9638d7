#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/kept_pages.h"
#include "app/core/viewer_state.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::engine {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using K = KeptPage::Kind;

constexpr const char* kInserts =
    "INSERT INTO groups VALUES (1, 0, 'فقه', 1, 1, 0), (2, 1, 'نماز', 1, 0, 2);"
    "INSERT INTO qa VALUES (10, 2, 'پرسش ده', 'متن', 'پاسخ'),"
    " (11, 2, 'پرسش <b>یازده</b>', 'متن', 'پاسخ');";

// A reader that keeps its favourites and history, on a small collection of its own.
class KeptPagesTest : public ::testing::Test {
protected:
    KeptPagesTest() : data_(testing::makeCollection(tmp_.path(), kInserts)) {}

    fs::path kept() const { return tmp_.path() / "share" / "c"; }

    std::unique_ptr<Reader> open(bool keeping = true,
                                 std::optional<std::string> firstPage = std::nullopt) {
        Reader::Options o;
        o.firstPage = std::move(firstPage);
        o.dataFolder = data_;
        o.cacheFolder = tmp_.path() / "cache";
        o.startPageFolder = tmp_.path() / "pages";
        o.buildSearchIndex = false;
        if (keeping) o.keptPagesFolder = kept();
        auto reader = std::make_unique<Reader>(o);
        reader->activate();
        reader->showBaseContent();
        return reader;
    }

    static std::string fill(Reader& reader, std::string_view parameters) {
        browser::MemoryDocument page = testing::shownPage(reader, parameters);
        reader.fillAfterLoad(page, {});
        return page.innerHtml("page_content");
    }

    static std::vector<std::string> names(const KeptPages* list) {
        std::vector<std::string> out;
        for (const KeptPage& p : list->entries()) out.push_back(keptPageName(p.kind, p.id));
        return out;
    }

    void edit(const char* sql) {
        db::SqliteHandle db =
            db::openSqlite((data_ / "collection.sqlite").string(), SQLITE_OPEN_READWRITE);
        db::execute(db.get(), sql);
    }

    testing::TempFolder tmp_;
    fs::path data_;
};

TEST_F(KeptPagesTest, HistoryKeepsTheQuestionsAndSubjectsReadNewestFirst) {
    auto reader = open();
    fill(*reader, "?id=2");
    fill(*reader, "?id=2?showId=10");
    // Neither the latest questions, a letter, a search nor a page of the reader's own.
    fill(*reader, "");
    fill(*reader, "?id=1?alphabet=1");
    browser::MemoryDocument page = testing::shownPage(*reader, "");
    reader->search(page, {"پرسش", false}, -1);
    fill(*reader, "?view=favourites");
    fill(*reader, "?id=2");  // read again: to the front
    ASSERT_EQ(names(reader->history()), (std::vector<std::string>{"s2", "q10"}));
    EXPECT_EQ(reader->history()->entries()[1].title, "پرسش ده");
    EXPECT_EQ(reader->history()->entries()[1].path, "فقه › نماز");

    // The next run has it too, on its own page, grouped by day.
    auto again = open();
    const std::string html = fill(*again, "?view=history");
    EXPECT_TRUE(contains(html, "?id=2?showId=10\">پرسش ده</a>")) << html;
    EXPECT_TRUE(contains(html, "[فقه › نماز]")) << html;
    EXPECT_TRUE(contains(html, ">امروز<")) << html;
    EXPECT_LT(html.find("?id=2\">نماز</a>"), html.find("پرسش ده</a>"));
    EXPECT_EQ(again->pageTitle(), "تاریخچه");

    // Cleared from its page; back and forward keep the page, not the clearing.
    const std::string cleared = fill(*again, "?view=history?clear=1");
    EXPECT_TRUE(again->history()->entries().empty());
    EXPECT_TRUE(contains(cleared, "تاریخچه خالی است")) << cleared;
    EXPECT_EQ(again->state().historyUrls.back(), again->startPageAddress() + "?view=history");
    EXPECT_TRUE(open()->history()->entries().empty());
}

TEST_F(KeptPagesTest, HistoryOffKeepsNothing) {
    auto reader = open();
    reader->setKeepHistory(false);
    fill(*reader, "?id=2?showId=10");
    EXPECT_TRUE(reader->history()->entries().empty());
    EXPECT_TRUE(contains(fill(*reader, "?view=history"),
                         "تاریخچه نگه داشته نمی‌شود"));
}

TEST_F(KeptPagesTest, FavouritesAddListFollowAndRemove) {
    auto reader = open();
    fill(*reader, "");
    EXPECT_EQ(reader->shownIsFavourite(), std::nullopt);  // the latest questions
    EXPECT_EQ(reader->toggleFavourite(), std::nullopt);
    fill(*reader, "?id=2?showId=11");
    EXPECT_EQ(reader->shownIsFavourite(), false);
    EXPECT_EQ(reader->toggleFavourite(), true);
    fill(*reader, "?id=2");
    EXPECT_EQ(reader->toggleFavourite(), true);
    ASSERT_EQ(names(reader->favourites()), (std::vector<std::string>{"s2", "q11"}));

    const std::string html = fill(*reader, "?view=favourites");
    EXPECT_EQ(reader->shownIsFavourite(), std::nullopt);
    // The title as plain text, under its subject path, with a way to remove it.
    EXPECT_TRUE(contains(html,
                         "?id=2?showId=11\">پرسش یازده</a> <font class=\"h4\" "
                         "style=\"color:gray\">[فقه › نماز]</font>"))
        << html;
    EXPECT_TRUE(contains(html, "?view=favourites?remove=q11\">برداشتن</a>")) << html;
    EXPECT_TRUE(contains(html, "?id=2\">نماز</a> <font class=\"h4\" style=\"color:gray\">[فقه]"))
        << html;

    fill(*reader, "?id=2");
    EXPECT_EQ(reader->toggleFavourite(), false);
    EXPECT_EQ(names(open()->favourites()), std::vector<std::string>{"q11"});
}

TEST_F(KeptPagesTest, SurviveAnEditAndSayWhatIsGone) {
    {
        auto reader = open();
        fill(*reader, "?id=2?showId=11");
        reader->toggleFavourite();
        fill(*reader, "?id=2?showId=10");
        reader->toggleFavourite();
    }
    edit("DELETE FROM qa WHERE qid = 11; UPDATE qa SET qtitle = 'پرسش دهم' WHERE qid = 10;");
    auto reader = open();
    const std::string html = fill(*reader, "?view=favourites");
    EXPECT_TRUE(contains(html, "?id=2?showId=10\">پرسش دهم</a>")) << html;
    EXPECT_TRUE(contains(html, "<span class=\"zarvel-gone\">پرسش یازده</span>")) << html;
    EXPECT_TRUE(contains(html, "دیگر در این مجموعه نیست")) << html;
    EXPECT_TRUE(contains(html, "?view=favourites?remove=q11\">برداشتن</a>")) << html;

    fill(*reader, "?view=favourites?remove=q11");
    EXPECT_EQ(names(reader->favourites()), std::vector<std::string>{"q10"});
    EXPECT_EQ(reader->state().historyUrls.back(), reader->startPageAddress() + "?view=favourites");
    // A name that is not an entry's, or no name at all, removes nothing.
    fill(*reader, "?view=favourites?remove=q99");
    fill(*reader, "?view=favourites?remove=10");
    EXPECT_EQ(names(reader->favourites()), std::vector<std::string>{"q10"});
}

TEST_F(KeptPagesTest, ShortcutsPageListsTheKeys) {
    auto reader = open();
    const std::string html = fill(*reader, "?view=shortcuts");
    for (const char* key : {"Ctrl+D", "Ctrl+Shift+D", "Ctrl+H", "F1", "Alt+M", "Ctrl+F"})
        EXPECT_TRUE(contains(html, std::string("<kbd>") + key + "</kbd>")) << key;
}

TEST_F(KeptPagesTest, WithoutThemTheViewsAreEmpty) {
    auto reader = open(false);
    EXPECT_TRUE(contains(fill(*reader, "?view=favourites"),
                         "هنوز علاقه‌مندی‌ای نیست"));
    EXPECT_EQ(reader->history(), nullptr);
    fill(*reader, "?id=2?showId=10");
    EXPECT_EQ(reader->toggleFavourite(), std::nullopt);
    // And an unknown view is one too, with them.
    auto keeping = open();
    EXPECT_EQ(fill(*keeping, "?view=elsewhere"), fill(*keeping, ""));
}

TEST_F(KeptPagesTest, ADamagedFileIsNamedAndBegunAfresh) {
    fs::create_directories(kept());
    testing::writeFile(kept() / "favourites", "not a list\n");
    auto reader = open();
    EXPECT_TRUE(reader->favourites()->entries().empty());
    EXPECT_EQ(testing::readFile(kept() / "favourites.damaged"), "not a list\n");
    fill(*reader, "?id=2");
    EXPECT_EQ(reader->toggleFavourite(), true);
}

TEST_F(KeptPagesTest, TheLastPageOpensAtTheNextStart) {
    auto first = open();
    EXPECT_EQ(first->openingAddress(), first->startPageAddress());
    fill(*first, "?id=2?page=1");
    fill(*first, "?id=2?showId=10");
    // Neither a page of search results, which needs its phrase, nor an action of a view.
    browser::MemoryDocument page = testing::shownPage(*first, "?id=2?showId=10");
    first->search(page, {"پرسش", false}, -1);
    fill(*first, "?id=-1?page=1");
    EXPECT_EQ(open()->openingAddress(), first->startPageAddress() + "?id=2?showId=10");
    fill(*first, "?view=history?clear=1");
    EXPECT_EQ(open()->openingAddress(), first->startPageAddress() + "?view=history");
    fill(*first, "");
    EXPECT_EQ(open()->openingAddress(), first->startPageAddress());

    // A page asked for holds over it.
    fill(*first, "?id=2");
    EXPECT_EQ(open(true, "?id=1")->openingAddress(), first->startPageAddress() + "?id=1");
    EXPECT_EQ(open(true, "")->openingAddress(), first->startPageAddress());
    // Nothing is kept without the folder.
    EXPECT_EQ(open(false)->openingAddress(), first->startPageAddress());
}

TEST_F(KeptPagesTest, ALastPageThatNamesNoPageOpensTheStartPage) {
    for (const char* text : {"?id=x\n", "?id=-1?page=2\n", "somewhere\n", ""}) {
        SCOPED_TRACE(text);
        fs::create_directories(kept());
        testing::writeFile(kept() / "last-page", text);
        auto reader = open();
        EXPECT_EQ(reader->openingAddress(), reader->startPageAddress());
    }
}

TEST(LastPage, WhatCanBeOpenedAgain) {
    for (const char* good : {"", "?id=2", "?id=2?showId=10?backPage=3", "?view=favourites"})
        EXPECT_TRUE(content::isKeepableLastPage(good)) << good;
    for (const char* bad : {"?id=x", "?id=-1?page=2", "id=2", "?id=2\n?id=3", "?page=1.5"})
        EXPECT_FALSE(content::isKeepableLastPage(bad)) << bad;
}

}  // namespace
}  // namespace zarvel::engine
