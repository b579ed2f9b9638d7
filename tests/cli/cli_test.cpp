#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/folders.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/json_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/page_pieces.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

class Cli : public ::testing::Test {
protected:
    Cli() : data_(copySample(tmp_.path())) {}

    // A render that must succeed, as its parsed JSON object.
    std::map<std::string, std::string> render(std::vector<std::string> args) {
        args.insert(args.begin(), {"render", "--data", data_.string()});
        const CliRun run = runCli(args, tmp_.path());
        EXPECT_EQ(run.status, 0) << run.err;
        const auto json = parseJsonObject(run.out);
        EXPECT_TRUE(json.has_value()) << run.out;
        EXPECT_TRUE(run.out.ends_with("}\n"));
        return json.value_or(std::map<std::string, std::string>{});
    }
    // A run that must fail with this on standard error and print nothing else.
    void expectFailure(const std::vector<std::string>& args, const std::string& message) {
        const CliRun run = runCli(args, tmp_.path());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }

    TempFolder tmp_;
    fs::path data_;
};

TEST_F(Cli, RenderPrintsTheTwoCellsOfTheStartPage) {
    const auto page = render({});
    std::set<std::string> keys;
    for (const auto& [key, value] : page) keys.insert(key);
    EXPECT_EQ(keys,
              (std::set<std::string>{"address", "dataDir", "indexPath", "page_content", "google"}));

    const std::string dataDir = page.at("dataDir");
    const std::string indexPath = page.at("indexPath");
    EXPECT_TRUE(indexPath.starts_with((tmp_.path() / "run" / "zarvel").string() + "/"));
    EXPECT_TRUE(indexPath.ends_with("/mTemp.html"));
    // The sample holds only its settings and database: the pages take the files that came
    // with the program, through links beside the start page.
    const fs::path pageFiles = fs::path(indexPath).parent_path() / "files";
    EXPECT_EQ(dataDir, addressForm(pageFiles) + "/");
    for (const char* name : {"milonic_src.js", "mmenudom.js", "fonts.css", "images/sep.gif"})
        EXPECT_TRUE(fs::is_regular_file(pageFiles / name)) << name;
    EXPECT_EQ(page.at("address"), "file://" + indexPath);
    EXPECT_TRUE(
        page.at("page_content")
            .starts_with(pieces::frameOpen(dataDir, indexPath, pieces::latestHeader(10, 1, 1)) +
                         pieces::listRow(1, 103, 1384, "قانون دوم نیوتن")));
    EXPECT_EQ(page.at("google"), "");

    // The activation's files: the menu page in the data folder, the start page from it.
    ASSERT_TRUE(fs::exists(data_ / "Tirmand.html"));
    const std::string start = readFile(indexPath);
    EXPECT_NE(start.find(indexPath + "?id=30;"), std::string::npos);
    EXPECT_NE(start.find("src=\"" + dataDir + "milonic_src.js\""), std::string::npos);
    EXPECT_EQ(start.find("[[:"), std::string::npos);
    EXPECT_NE(readFile(data_ / "Tirmand.html").find("[[:index_path:]]"), std::string::npos);
}

TEST_F(Cli, RenderTakesTheParametersOfAnAddress) {
    auto page = render({"?id=17?page=2"});
    const std::string indexPath = page.at("indexPath");
    EXPECT_EQ(page.at("address"), "file://" + indexPath + "?id=17?page=2");
    EXPECT_NE(page.at("page_content").find(">21 - <"), std::string::npos);
    EXPECT_EQ(page.at("google"), pieces::strip(indexPath, 17, 2, 3, 1, 3));

    // Whatever stands before the first "?" is not looked at.
    page = render({"c:/mTemp.html?id=15?showId=1001"});
    EXPECT_EQ(page.at("address"), "file://" + indexPath + "?id=15?showId=1001");
    EXPECT_NE(page.at("page_content").find("class=\"Answer\""), std::string::npos);
}

TEST_F(Cli, RenderRunsTheSearchOnTheShownPage) {
    auto page = render({"--search", "پرسش شماره", "?id=12"});
    const std::string indexPath = page.at("indexPath");
    EXPECT_EQ(page.at("address"), "file://" + indexPath + "?id=12");
    EXPECT_NE(page.at("page_content").find(pieces::searchHeader("پرسش شماره", 45, 1, 3)),
              std::string::npos);
    EXPECT_EQ(page.at("google"), pieces::strip(indexPath, -1, 1, 3, 1, 3));

    page = render({"--search", "رم", "--exact"});
    EXPECT_NE(page.at("page_content").find(pieces::searchHeader(" رم ", 1, 1, 1)),
              std::string::npos);

    page = render({"--search", "زمان", "--scope", "30"});
    EXPECT_NE(page.at("page_content").find(pieces::searchHeader("زمان", 1, 1, 1)),
              std::string::npos);
    EXPECT_NE(page.at("page_content").find("?id=32?showId=1069?backPage=1\""), std::string::npos);

    page = render({"--search", "tavel_norin"});
    EXPECT_NE(page.at("page_content").find("mailto:"), std::string::npos);
}

TEST_F(Cli, RenderFailuresGoToStandardError) {
    const std::string data = data_.string();
    expectFailure({"render", "--data", data, "?id=abc"}, "not a whole number");
    expectFailure({"render", "--data", data, "?id=17?page=2#top"}, "not a whole number");
    expectFailure({"render", "--data", data, "--search", " a "},
                  "عبارت مناسبي را براي جستجو وارد نکرده ايد");
    expectFailure({"render", "--data", (tmp_.path() / "nowhere").string()}, "does not exist");
    expectFailure({"import", "--data", (tmp_.path() / "nowhere").string()}, "does not exist");

    std::string settings = readFile(data_ / "settings.ini");
    fs::remove(data_ / "settings.ini");
    expectFailure({"render", "--data", data}, "settings.ini");
    settings.replace(settings.find("sample.mdb"), 10, "gone.mdb");
    writeFile(data_ / "settings.ini", settings);
    expectFailure({"render", "--data", data}, "gone.mdb");
    expectFailure({"import", "--data", data}, "gone.mdb");
}

TEST_F(Cli, ArgumentsThatDoNotFitAreRefused) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"show"},
                                               {"render", "--exact"},
                                               {"render", "--scope", "3"},
                                               {"render", "--search", "ab", "--scope", "x"},
                                               {"render", "--data"},
                                               {"render", "?id=1", "?id=2"}}) {
        const CliRun run = runCli(args, tmp_.path());
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
    }
}

TEST_F(Cli, ImportPrintsTheRowCounts) {
    const CliRun run = runCli({"import", "--data", data_.string()}, tmp_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "groups\t36\nqa\t110\n");
    EXPECT_NE(run.err.find("groups"), std::string::npos);
    EXPECT_TRUE(fs::exists(tmp_.path() / "cache" / "zarvel"));
    // Nothing is written beside the database.
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(data_)) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"settings.ini", "sample.mdb", "sample.accdb"}));
}

TEST(CliOutput, IsValidJsonWhateverTheCollectionHolds) {
    TempFolder tmp;
    const fs::path data = makeCollection(
        tmp.path(),
        "INSERT INTO groups VALUES (1, 0, 'a\"b\\c' || char(1, 9, 10, 13) || '</script>', 1, 0, 2);"
        "INSERT INTO qa VALUES (1, 1, CAST(X'41FF42C0' AS TEXT), '', ''),"
        " (2, 1, char(8232, 8233, 127) || '\\u0041', '', '');");
    const CliRun run = runCli({"render", "--data", data.string(), "?id=1"}, tmp.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = parseJsonObject(run.out);
    ASSERT_TRUE(json.has_value()) << run.out;
    const std::string content = json->at("page_content");
    EXPECT_NE(content.find("a\"b\\c\x01\t\n\r</script>"), std::string::npos);
    EXPECT_NE(content.find("A\xEF\xBF\xBD"
                           "B\xEF\xBF\xBD"),
              std::string::npos);  // U+FFFD
    EXPECT_NE(content.find("\u2028\u2029\x7f\\u0041"), std::string::npos);
}

}  // namespace
}  // namespace zarvel::testing
