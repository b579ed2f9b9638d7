#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "page/page_files.h"
#include "page/start_page.h"
#include "page/start_page_stamp.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::page {
namespace {

namespace fs = std::filesystem;

class StartPage : public ::testing::Test {
protected:
    StartPage()
        : data_(testing::copySample(tmp_.path())),
          reader_(testing::openReader(data_, tmp_.path())) {}

    fs::path menuPage() const { return data_ / "Tirmand.html"; }
    std::string startPage() const { return testing::readFile(reader_->state().indexFile); }

    testing::TempFolder tmp_;
    fs::path data_;
    std::unique_ptr<engine::Reader> reader_;
};

TEST_F(StartPage, TheThreeReplacementsAndEveryOtherByteKept) {
    // Every byte value but the backslash, around the placeholders and a backslash.
    std::string others;
    for (int b = 0; b < 256; ++b) {
        if (b != '\\') others += static_cast<char>(b);
    }
    const std::string menu = others + "[[:app_dir:]]images/a.jpg|[[:index_path:]]?id=3|a\\b|" +
                             "[[:APP_DIR:]]|[[:app_dir:]][[:index_path:]]" + others;
    testing::writeFile(menuPage(), menu);
    reader_->activate();
    const std::string address = reader_->showBaseContent();

    const ViewerState& s = reader_->state();
    const std::string expected = others + s.dataDir + "images/a.jpg|" + s.indexPath +
                                 "?id=3|a/b|[[:APP_DIR:]]|" + s.dataDir + s.indexPath + others;
    EXPECT_EQ(startPage(), expected);
    EXPECT_EQ(s.startPageElements.fault, "Can't find <body> element");
    // The menu page keeps its placeholders.
    EXPECT_EQ(testing::readFile(menuPage()), menu);
    EXPECT_EQ(address, "file://" + s.indexPath);
}

TEST_F(StartPage, IsWrittenAgainFromTheMenuPageAtEveryCall) {
    reader_->activate();
    reader_->showBaseContent();
    const std::string first = startPage();
    EXPECT_NE(first.find(reader_->state().indexPath + "?id=30;"), std::string::npos);
    EXPECT_EQ(first.find("[[:"), std::string::npos);

    testing::writeFile(menuPage(), "<body>[[:index_path:]]</body>");
    reader_->state().searchMode = true;
    reader_->state().currentId = -1;
    reader_->home();
    EXPECT_EQ(startPage(), "<body>" + reader_->state().indexPath + "</body>");
    EXPECT_FALSE(reader_->state().searchMode);
    EXPECT_EQ(reader_->state().currentId, 0);
}

TEST_F(StartPage, AFileThatHoldsItAlreadyIsLeftAsItIsAnyOtherIsReplaced) {
    reader_->activate();
    reader_->showBaseContent();
    const fs::path file = reader_->state().indexFile;
    const std::string page = startPage();
    const auto inode = [&file] {
        struct stat st {};
        EXPECT_EQ(::lstat(file.c_str(), &st), 0);
        return st.st_ino;
    };
    const auto before = inode();
    reader_->showBaseContent();
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(startPage(), page);

    const fs::path other = tmp_.path() / "other.html";
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"one byte changed", [&] { testing::writeFile(file, "x" + page.substr(1)); }},
        {"cut short", [&] { testing::writeFile(file, page.substr(0, page.size() - 1)); }},
        {"longer", [&] { testing::writeFile(file, page + " "); }},
        {"empty", [&] { testing::writeFile(file, ""); }},
        {"mode", [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }},
        {"link",
         [&] {
             testing::writeFile(other, page);
             fs::remove(file);
             fs::create_symlink(other, file);
         }},
        {"hard link",
         [&] {
             fs::remove(other);
             fs::create_hard_link(file, other);
         }},
    };
    for (const auto& c : cases) {
        c.spoil();
        reader_->showBaseContent();
        EXPECT_FALSE(fs::is_symlink(file)) << c.name;
        EXPECT_EQ(fs::hard_link_count(file), 1u) << c.name;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read)
            << c.name;
        EXPECT_EQ(startPage(), page) << c.name;
        EXPECT_EQ(reader_->state().startPageElements, pageElementsOfCp1256(page)) << c.name;
    }
    EXPECT_EQ(testing::readFile(other), page);
}

// A start page made from the menu page as it is, and stamped, is used as it is; any change of
// the menu page, the start page, the paths or the stamp itself makes it again. Each case has a
// collection of its own, whose files have all aged past the coarsest file times (two seconds)
// before it is stamped, as at a start well after the last one.
TEST(StartPageStamp, KeepsThePageUntilAnythingItWasMadeFromChanges) {
    struct Case {
        const char* name;
        std::function<void(ViewerState&, const fs::path& work)> change;
        bool madeAgain = true;
    };
    const auto sameSizeOther = [](const fs::path& file) {
        std::string bytes = testing::readFile(file);
        bytes.back() = bytes.back() == ' ' ? '\n' : ' ';
        return bytes;
    };
    const auto timesOf = [](const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return st;
    };
    const Case cases[] = {
        {"nothing", [](ViewerState&, const fs::path&) {}, false},
        {"the menu page changed in place, its times put back",
         [&](ViewerState& s, const fs::path&) {
             const struct stat before = timesOf(s.menuPagePath);
             testing::writeFile(s.menuPagePath, sameSizeOther(s.menuPagePath));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, s.menuPagePath.c_str(), times, 0), 0);
         }},
        {"the menu page replaced",
         [](ViewerState& s, const fs::path& work) {
             testing::writeFile(work / "menu.html", "<body><td id=\"google\"></td></body>");
             fs::rename(work / "menu.html", s.menuPagePath);
         }},
        {"the start page changed in place",
         [&](ViewerState& s, const fs::path&) {
             testing::writeFile(s.indexFile, sameSizeOther(s.indexFile));
         }},
        {"the start page removed",
         [](ViewerState& s, const fs::path&) { fs::remove(s.indexFile); }},
        {"the start page's mode",
         [](ViewerState& s, const fs::path&) {
             fs::permissions(s.indexFile, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"the start page linked",
         [](ViewerState& s, const fs::path& work) {
             fs::create_hard_link(s.indexFile, work / "linked.html");
         }},
        {"another data folder's address",
         [](ViewerState& s, const fs::path&) { s.dataDir = "/other/"; }},
        {"another start page's address",
         [](ViewerState& s, const fs::path&) { s.indexPath = "/other/mTemp.html"; }},
        {"a stamp of another version",
         [](ViewerState& s, const fs::path&) {
             const fs::path stamp = startPageStampFile(s.indexFile);
             std::string text = testing::readFile(stamp);
             text.replace(0, text.find('\n'), "zarvel start page 0.0.1 1");
             testing::writeFile(stamp, text);
         }},
        {"a stamp cut short",
         [](ViewerState& s, const fs::path&) {
             const fs::path stamp = startPageStampFile(s.indexFile);
             const std::string text = testing::readFile(stamp);
             testing::writeFile(stamp, text.substr(0, text.size() - 2));
         }},
    };
    struct Run {
        testing::TempFolder tmp;
        std::unique_ptr<engine::Reader> reader;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto run = std::make_unique<Run>();
        run->reader = testing::openReader(testing::copySample(run->tmp.path()), run->tmp.path());
        run->reader->activate();
        ViewerState& s = run->reader->state();
        ASSERT_TRUE(createBaseContent(s, s));
        // Just made: not to be stamped yet.
        EXPECT_FALSE(fs::exists(startPageStampFile(s.indexFile)));
        runs.push_back(std::move(run));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ViewerState& s = runs[i]->reader->state();
        const fs::path work = runs[i]->tmp.path();
        const std::string page = testing::readFile(s.indexFile);
        ASSERT_TRUE(createBaseContent(s, s)) << c.name;  // no stamp yet: made, and stamped
        ASSERT_TRUE(fs::exists(startPageStampFile(s.indexFile))) << c.name;
        EXPECT_FALSE(createBaseContent(s, s)) << c.name;
        EXPECT_TRUE(testing::readFile(s.indexFile) == page) << c.name;

        c.change(s, work);
        s.startPageElements = {};
        EXPECT_EQ(createBaseContent(s, s), c.madeAgain) << c.name;
        // As the page made without any stamp.
        const std::string made = testing::readFile(s.indexFile);
        const PageElements elements = s.startPageElements;
        fs::remove(startPageStampFile(s.indexFile));
        fs::remove(s.indexFile);
        ASSERT_TRUE(createBaseContent(s, s)) << c.name;
        EXPECT_TRUE(made == testing::readFile(s.indexFile)) << c.name;
        EXPECT_EQ(elements, s.startPageElements) << c.name;
    }
}

TEST(StartPageStamp, TextRoundTrip) {
    StartPageMaking m;
    m.menu.device = 1;
    m.menu.inode = 2;
    m.menu.size = 3;
    m.menu.mode = 0100644;
    m.menu.links = 1;
    m.menu.owner = 1000;
    m.menu.modified = {1700000000, 999999999};
    m.menu.changed = {1700000001, 5};
    m.page = m.menu;
    m.page.inode = 77;
    m.dataDir = "/a b/\n\xD8\xA7/";
    m.indexPath = "";
    m.elements.ids = {"page_content", "google", "", "x\ny"};
    const std::string text = startPageStampText(m);
    EXPECT_EQ(parseStartPageStamp(text), m);
    for (std::size_t cut = 0; cut < text.size(); ++cut)
        EXPECT_FALSE(parseStartPageStamp(text.substr(0, cut))) << cut;
    EXPECT_FALSE(parseStartPageStamp(text + "1\nx\n"));
    m.elements = {{}, "Can't find <body> element"};
    EXPECT_EQ(parseStartPageStamp(startPageStampText(m)), m);
}

// Paths as pages carry them are plain ASCII; any other text still gets the three
// replacements in turn, over the decoded page.
TEST_F(StartPage, PathsOfAnyTextGoInAsTheThreeReplacementsInTurn) {
    testing::writeFile(menuPage(), "\xC7[[:app_dir:]]|[[:index_path:]]|\\|[[:app_dir:]]");
    reader_->activate();
    ViewerState& s = reader_->state();
    s.dataDir = "\u06CC\xC7[[:index_path:]]\\";
    s.indexPath = "\xD8\xA7/:x";
    reader_->showBaseContent();
    const std::string expected = "\xC7&#1740;&#65533;\xC7/:x/|\xC7/:x|/|&#1740;&#65533;\xC7/:x/";
    EXPECT_EQ(startPage(), expected);
}

TEST_F(StartPage, LivesInAPrivateFolderOfItsOwn) {
    reader_->activate();
    reader_->showBaseContent();
    const fs::path file = reader_->state().indexFile;
    EXPECT_EQ(file.filename(), "mTemp.html");
    EXPECT_EQ(file.parent_path(), tmp_.path() / "pages");
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(StartPageFolders, AnyFolderNameSurvivesAsAnAddress) {
    testing::TempFolder tmp;
    const fs::path data = tmp.path() / "داده\\ها #1";
    fs::copy(testing::testData() / "sample", data);
    fs::remove(data / "Tirmand.html");
    auto reader = testing::openReader(data, tmp.path());
    reader->activate();
    reader->showBaseContent();
    const std::string start = testing::readFile(reader->state().indexFile);
    const std::string dataDir = reader->state().dataDir;
    EXPECT_TRUE(dataDir.ends_with("/%D8%AF%D8%A7%D8%AF%D9%87%5C%D9%87%D8%A7%20%231/")) << dataDir;
    EXPECT_NE(start.find("src=\"" + dataDir + "mmenudom.js\""), std::string::npos);
    EXPECT_NE(start.find("bgimage=\"" + dataDir + "images/menu_bg.jpg\""), std::string::npos);
    EXPECT_EQ(start.find('\\'), std::string::npos);
}

TEST_F(StartPage, ActivationResetsThePagingAndListsTheScope) {
    EXPECT_EQ(reader_->state().currentPage, 0);
    EXPECT_EQ(reader_->state().pageCount, 0);
    const std::vector<ScopeEntry> entries = reader_->activate();
    EXPECT_EQ(reader_->state().currentPage, 1);
    EXPECT_EQ(reader_->state().pageCount, 1);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"همه گروه ها", "-1"},
        {"سلامت", "30"},
        {"آشپزی", "40"},
        {"رایانه و اینترنت", "10"},
        {"باغبانی", "60"},
        {"اخترشناسی", "50"},
        {"تاريخ", "70"},
        {"یادگیری زبان", "80"},
        {"يادداشت‌های سفر", "90"},
        {"كتاب و كتابخواني", "95"},
        {"کودکان", "96"},
        {"علوم", "100"},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].title, expected[i].first) << i;
        EXPECT_EQ(entries[i].id, expected[i].second) << i;
    }
}

TEST(ScopeEntries, OfSmallCollections) {
    testing::TempFolder tmp;
    auto reader = testing::openReader(
        testing::makeCollection(tmp.path(), "INSERT INTO groups VALUES (5, 3, 'زیر', 1, 0, 0);"),
        tmp.path());
    // No top-level subject: only the first entry.
    const auto entries = scopeEntries(reader->database(), reader->schema());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "همه گروه ها");
    EXPECT_EQ(entries[0].id, "-1");

    testing::TempFolder other;
    auto nullTitle = testing::openReader(
        testing::makeCollection(other.path(), "INSERT INTO groups VALUES (5, 0, NULL, 1, 0, 0);"),
        other.path());
    EXPECT_THROW(scopeEntries(nullTitle->database(), nullTitle->schema()), Failure);
}

TEST(PageFiles, SaveAndLoadRoundTrip) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "page.html";
    testing::writeFile(file, std::string(5000, 'x'));  // emptied first, not overwritten in part
    const std::string text = "<p dir=\"rtl\">سلام ی ك € ‌ 😀</p>\r\n";
    SaveToFile(file, text);
    const std::string bytes = testing::readFile(file);
    EXPECT_EQ(bytes, "<p dir=\"rtl\">\xD3\xE1\xC7\xE3 &#1740; \xDF \x80 \x9D &#128512;</p>\r\n");
    EXPECT_EQ(LoadFromFile(file), "<p dir=\"rtl\">سلام &#1740; ك € ‌ &#128512;</p>\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    SaveToFile(file, "");
    EXPECT_EQ(testing::readFile(file), "");
    EXPECT_EQ(LoadFromFile(file), "");
}

TEST(PageFiles, EveryByteOfWindows1256ComesBack) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "bytes.html";
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    testing::writeFile(file, all);
    SaveToFile(file, LoadFromFile(file));
    EXPECT_EQ(testing::readFile(file), all);
}

TEST(PageFiles, FailuresNameTheFileAndLeaveNothingBehind) {
    testing::TempFolder tmp;
    EXPECT_THROW(LoadFromFile(tmp.path() / "missing.html"), Failure);
    EXPECT_THROW(SaveToFile(tmp.path() / "no" / "folder.html", "x"), Failure);
    try {
        LoadFromFile(tmp.path() / "missing.html");
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("missing.html"), std::string::npos);
    }
    // A folder in the way of the file: reading and writing fail, and no temporary file stays.
    fs::create_directory(tmp.path() / "taken.html");
    EXPECT_THROW(LoadFromFile(tmp.path() / "taken.html"), Failure);
    EXPECT_THROW(SaveToFile(tmp.path() / "taken.html", "x"), Failure);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace zarvel::page
