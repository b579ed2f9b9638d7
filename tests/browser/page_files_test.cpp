// Which files a page of the reader may load: its start page and its page files, whatever the
// path a page's text writes for them, and nothing beside them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "browser/page_files.h"
#include "tests/support/test_support.h"

namespace zarvel::browser {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    testing::writeFile(file, bytes);
}

struct Case {
    const char* name;
    const char* path;  // under the test's folder; "" for the empty path
    bool admitted;
};

class PageFilesTest : public ::testing::Test {
protected:
    // pages/mTemp.html; data/ with its page files, settings and database; a shared images
    // folder that data/images links to; elsewhere/ with a secret; a link in the pictures to it.
    PageFilesTest() {
        const fs::path root = tmp_.path();
        writeFile(root / "pages" / "mTemp.html", "<html>");
        for (const char* name : {"milonic_src.js", "mmenudom.js", "fonts.css", "settings.ini",
                                 "collection.sqlite", "milonic_src.js.bak"}) {
            writeFile(root / "data" / name, "x");
        }
        writeFile(root / "shared" / "images" / "arrow.gif", "GIF");
        writeFile(root / "shared" / "images" / "menu" / "bg.jpg", "JPG");
        fs::create_directory_symlink(root / "shared" / "images", root / "data" / "images");
        writeFile(root / "elsewhere" / "secret.txt", "secret");
        fs::create_directory_symlink(root / "elsewhere", root / "shared" / "images" / "out");
        fs::create_symlink(root / "elsewhere" / "secret.txt",
                           root / "shared" / "images" / "secret.gif");
        writeFile(root / "data" / "imagesX" / "a.gif", "GIF");
        files_ = {root / "pages" / "mTemp.html", root / "data"};
    }

    bool admits(const char* path) const {
        return files_.admits(*path ? tmp_.path() / path : fs::path());
    }

    TempFolder tmp_;
    PageFiles files_;
};

TEST_F(PageFilesTest, AdmitsTheStartPageAndThePageFilesOnly) {
    const Case cases[] = {
        {"the start page", "pages/mTemp.html", true},
        {"the start page by a roundabout path", "pages/../pages/./mTemp.html", true},
        {"a menu script", "data/milonic_src.js", true},
        {"the other menu script", "data/mmenudom.js", true},
        {"the font map", "data/fonts.css", true},
        {"a picture through the folder's link", "data/images/arrow.gif", true},
        {"a picture in a folder of pictures", "data/images/menu/bg.jpg", true},
        {"the settings", "data/settings.ini", false},
        {"the database", "data/collection.sqlite", false},
        {"the database by a way out of the pictures", "data/images/../collection.sqlite", false},
        {"a name that begins like a page file", "data/milonic_src.js.bak", false},
        {"a folder that begins like the pictures'", "data/imagesX/a.gif", false},
        {"the data folder itself", "data", false},
        {"another file beside the start page", "pages/other.html", false},
        {"a file elsewhere", "elsewhere/secret.txt", false},
        {"a link among the pictures to a folder elsewhere", "data/images/out/secret.txt", false},
        {"a link among the pictures to a file elsewhere", "data/images/secret.gif", false},
        {"no path", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(admits(c.path), c.admitted) << c.name;
    // A relative path means nothing certain.
    EXPECT_FALSE(files_.admits("data/milonic_src.js"));
}

}  // namespace
}  // namespace zarvel::browser
