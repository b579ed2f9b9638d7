#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "page/menu_generator.h"
#include "page/page_template.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_collection.h"

namespace zarvel::page {
namespace {

namespace fs = std::filesystem;

const std::string kHidden = "<font style='color:white;font-size:0px;'>ي</font>";

// The main menu's thirteen opening pieces, backslashes already turned.
std::string mainMenuOpening(const std::string& dataDir) {
    return "<script>\nwith(milonic=new menuname(\"Main Menu\")){position='relative';bgimage=\"" +
           dataDir + "images/menu_bg.jpg\";" + "overbgimage=\"" + dataDir +
           "images/menu-over.jpg\";" + "onclass=\"myMenu\";" + "offclass=\"myMenu\";" +
           "openstyle=\"rtl\";" + "itemwidth=156;" + "alwaysvisible=1;" + "style=menuStyle;" + "\n";
}

std::string item(int id, const std::string& text, bool hasChildren) {
    const std::string n = std::to_string(id);
    return std::string("aI(\"") + (hasChildren ? "showmenu=subMenu" + n + ";text=" : "text=") +
           text + kHidden + ";url=[[:index_path:]]?id=" + n + ";\");";
}

std::string subMenuOpening(int id) {
    return "with(milonic=new menuname(\"subMenu" + std::to_string(id) + "\")){" +
           "style=menuStyle;" + "openstyle='rtl';";
}

std::string page(const std::string& script) {
    return std::string(templateHead()) + script + std::string(templateTail());
}

// The menu page that the sample's subject tree must give.
std::string sampleMenuPage(const std::string& dataDir) {
    using testing::sampleSubjectRows;
    const auto hasChildren = [](int id) {
        for (const auto& s : sampleSubjectRows()) {
            if (s.parent == id) return true;
        }
        return false;
    };
    std::string script = mainMenuOpening(dataDir);
    for (const int id : {30, 40, 10, 60, 50, 70, 80, 90, 95, 96, 100})  // by priority
        script += item(id, testing::sampleSubject(id).title, hasChildren(id));
    script += "}";
    for (const auto& subject : sampleSubjectRows()) {  // stored order
        if (!hasChildren(subject.id)) continue;
        script += subMenuOpening(subject.id);
        for (const auto& child : sampleSubjectRows()) {
            if (child.parent == subject.id)
                script += item(child.id, child.title, hasChildren(child.id));
        }
        script += "}\n";
    }
    return page(script + "</script>");
}

TEST(MenuPage, TheSampleTreePieceByPiece) {
    testing::TempFolder tmp;
    const fs::path data = testing::copySample(tmp.path());
    auto reader = testing::openReader(data, tmp.path());
    ASSERT_FALSE(fs::exists(data / "Tirmand.html"));
    reader->activate();

    const std::string expected = sampleMenuPage(reader->state().dataDir);
    EXPECT_EQ(reader->state().menuHtml, expected);
    // On disk in Windows-1256; the Persian yeh, which it lacks, as a character reference.
    const std::string bytes = testing::readFile(data / "Tirmand.html");
    EXPECT_EQ(bytes, text::encodeCp1256(expected));
    EXPECT_NE(bytes.find("&#1740;"), std::string::npos);
    EXPECT_NE(bytes.find(text::encodeCp1256("aI(\"text=یادگیری زبان")), std::string::npos);
    EXPECT_NE(bytes.find("aI(\"text=&#1740;"), std::string::npos);
    // The hidden letter is the one byte 0xED.
    EXPECT_NE(bytes.find("'>\xED</font>"), std::string::npos);
    EXPECT_EQ(bytes.find('\\'), std::string::npos);
}

// With an index of the parent column alone, every list comes from one statement; with one of
// two columns, a list at a time. The page is the same.
TEST(MenuPage, EveryListFromOneStatementWhenTheEngineListsThemInStoredOrder) {
    testing::TempFolder tmp;
    auto reader = testing::openReader(testing::copySample(tmp.path()), tmp.path());
    MenuGenerator generator(reader->database(), reader->schema(), reader->state().paths(),
                            reader->state().pages());
    generator.createMenu();
    EXPECT_TRUE(generator.readEveryListAtOnce());
    EXPECT_EQ(reader->state().menuHtml, sampleMenuPage(reader->state().dataDir));
}

TEST(MenuPage, AListAtATimeWhenAnIndexOfTwoColumnsOrdersThem) {
    testing::TempFolder tmp;
    const fs::path data = testing::makeCollection(
        tmp.path(),
        "CREATE INDEX by_parent ON groups (parent, sort_order);"
        "INSERT INTO groups VALUES (1, 0, 'یک', 2, 1, 0), (2, 0, 'دو', 1, 0, 0),"
        " (3, 1, 'سه', 2, 0, 0), (4, 1, 'چهار', 1, 0, 0);");
    auto reader = testing::openReader(data, tmp.path());
    MenuGenerator generator(reader->database(), reader->schema(), reader->state().paths(),
                            reader->state().pages());
    generator.createMenu();
    EXPECT_FALSE(generator.readEveryListAtOnce());
    // Children as the engine lists them: by the index, sort order first.
    EXPECT_EQ(generator.createSubMenu(1),
              subMenuOpening(1) + item(4, "چهار", false) + item(3, "سه", false) + "}\n");
}

TEST(MenuPage, SubMenusOnlyForSubjectsWithChildren) {
    testing::TempFolder tmp;
    auto reader = testing::openReader(testing::copySample(tmp.path()), tmp.path());
    MenuGenerator generator(reader->database(), reader->schema(), reader->state().paths(),
                            reader->state().pages());
    // Children in stored order; an item opens a submenu exactly when its subject has children.
    EXPECT_EQ(generator.createSubMenu(17),
              subMenuOpening(17) + item(18, "پایتون", false) + item(19, "جاوا", false) +
                  item(20, "سی پلاس پلاس", false) + item(21, "جاوااسکریپت", false) +
                  item(22, "گو", false) + "}\n");
    EXPECT_EQ(generator.createSubMenu(12), subMenuOpening(12) + item(16, "سیستم عامل", false) +
                                               item(17, "برنامه‌نویسی", true) + "}\n");
    for (const int leaf : {13, 18, 50, 200, -1})
        EXPECT_EQ(generator.createSubMenu(leaf), "") << leaf;
    // A parent that is no subject has its submenu too, but only subjects are asked for theirs.
    EXPECT_EQ(generator.createSubMenu(999),
              subMenuOpening(999) + item(200, "موضوع بی‌والد", false) + "}\n");
}

class MenuOfACollection : public ::testing::Test {
protected:
    std::string menuFor(const std::string& inserts) {
        data_ = testing::makeCollection(tmp_.path(), inserts);
        reader_ = testing::openReader(data_, tmp_.path());
        reader_->activate();
        return reader_->state().menuHtml;
    }

    testing::TempFolder tmp_;
    fs::path data_;
    std::unique_ptr<engine::Reader> reader_;
};

TEST_F(MenuOfACollection, AnEmptySubjectsTableGivesACompletePageWithoutItems) {
    const std::string html = menuFor("");
    EXPECT_EQ(html, page(mainMenuOpening(reader_->state().dataDir) + "}</script>"));
    EXPECT_EQ(testing::readFile(data_ / "Tirmand.html"), text::encodeCp1256(html));
}

TEST_F(MenuOfACollection, TitlesCannotBreakTheScript) {
    const std::string html = menuFor(
        "INSERT INTO groups VALUES (1, 0, 'a\"b\\c' || char(13, 10) || 'd</script>e', 1, 1, 0),"
        " (2, 1, 'C:\\Program \"x\"', 1, 0, 0), (3, 0, '漢字 😀 ی', 2, 0, 0);");
    const std::string script = mainMenuOpening(reader_->state().dataDir) +
                               item(1, "a&quot;b&#92;c&#13;&#10;d&lt;/script>e", true) +
                               item(3, "漢字 😀 ی", false) + "}" + subMenuOpening(1) +
                               item(2, "C:&#92;Program &quot;x&quot;", false) + "}\n" + "</script>";
    EXPECT_EQ(html, page(script));
    // Characters that Windows-1256 lacks are written as character references.
    const std::string bytes = testing::readFile(data_ / "Tirmand.html");
    EXPECT_NE(bytes.find("text=&#28450;&#23383; &#128512; &#1740;<font"), std::string::npos);
    // Only the closing tag of the menu script itself.
    EXPECT_EQ(html.find("</script>e"), std::string::npos);
}

TEST(MenuItemText, EscapesWhatWouldEndTheTextOrTheScript) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ساده", "ساده"}, {"\"", "&quot;"}, {"\\", "&#92;"},      {"\n", "&#10;"}, {"\r", "&#13;"},
        {"</", "&lt;/"},  {"<b>", "<b>"},   {"&quot;", "&quot;"},  // stored text is shown as stored
        {"", ""},
    };
    for (const auto& [title, text] : cases) EXPECT_EQ(menuItemText(title), text + kHidden) << title;
}

TEST(MenuPage, IsWrittenOnlyWhenMissingAndNeverRebuilt) {
    testing::TempFolder tmp;
    const fs::path data = testing::copySample(tmp.path());
    testing::writeFile(data / "Tirmand.html", "<body><td id=\"page_content\"></td>[[:app_dir:]]");
    {
        auto reader = testing::openReader(data, tmp.path());
        reader->activate();
        EXPECT_EQ(reader->state().menuHtml, "");
    }
    EXPECT_EQ(testing::readFile(data / "Tirmand.html"),
              "<body><td id=\"page_content\"></td>[[:app_dir:]]");

    // Deleted, it is written again at the next activation, and then kept.
    fs::remove(data / "Tirmand.html");
    auto reader = testing::openReader(data, tmp.path());
    reader->activate();
    const std::string written = testing::readFile(data / "Tirmand.html");
    EXPECT_EQ(written, text::encodeCp1256(sampleMenuPage(reader->state().dataDir)));
    reader->activate();
    EXPECT_EQ(testing::readFile(data / "Tirmand.html"), written);
}

TEST(MenuPage, ANullTitleFailsAndSavesNothing) {
    testing::TempFolder tmp;
    const fs::path data = testing::makeCollection(
        tmp.path(), "INSERT INTO groups VALUES (1, 0, 'یک', 1, 1, 0), (2, 1, NULL, 1, 0, 0);");
    auto reader = testing::openReader(data, tmp.path());
    EXPECT_THROW(reader->activate(), Failure);
    EXPECT_FALSE(fs::exists(data / "Tirmand.html"));
}

}  // namespace
}  // namespace zarvel::page
