#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/reader_preferences.h"
#include "tests/support/test_support.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;

TEST(ReaderPreferences, MissingFileGivesTheDefaults) {
    testing::TempFolder tmp;
    EXPECT_EQ(loadPreferences(tmp.path() / "reader.ini"), ReaderPreferences{});
    EXPECT_FALSE(fs::exists(tmp.path() / "reader.ini"));
}

TEST(ReaderPreferences, ComeBackAsSaved) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "zarvel" / "reader.ini";
    ReaderPreferences p;
    p.defaultZoom = 1.25;
    p.fontSize = 18;
    p.theme = ReaderPreferences::Theme::Desktop;
    p.keepHistory = false;
    savePreferences(file, p);
    EXPECT_EQ(loadPreferences(file), p);
    // Comments, spaces and the keys of a later version are no damage.
    testing::writeFile(file, "# mine\n[reader]\n  font_size = 20 \nspell_check=on\n");
    ReaderPreferences twenty;
    twenty.fontSize = 20;
    EXPECT_EQ(loadPreferences(file), twenty);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
}

TEST(ReaderPreferences, DamagedFileIsNamedAndReplaced) {
    for (const std::string& text : std::vector<std::string>{
             "default_zoom=9\n", "default_zoom=big\n", "font_size=5\n", "font_size=16.5\n",
             "theme=purple\n", "keep_history=yes\n", "no equals sign here\n",
             std::string("\x89PNG\r\n\x1a\n\0\0", 10)}) {
        SCOPED_TRACE(text);
        testing::TempFolder tmp;
        const fs::path file = tmp.path() / "reader.ini";
        testing::writeFile(file, "[reader]\ntheme=dark\n" + text);
        EXPECT_EQ(loadPreferences(file), ReaderPreferences{});
        EXPECT_EQ(testing::readFile(fs::path(file.string() + ".damaged")),
                  "[reader]\ntheme=dark\n" + text);
        // Written again, sound.
        EXPECT_EQ(loadPreferences(file), ReaderPreferences{});
        EXPECT_TRUE(testing::contains(testing::readFile(file), "theme=light"));
    }
}

}  // namespace
}  // namespace zarvel
