#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/folders.h"
#include "app/db/sqlite_handle.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/json_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/forgiving_examples.h"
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

// The examples of forgiving spellings through render, by each rule, without the index and
// then with the one import builds.
TEST(CliSearch, TheForgivingExamplesHoldWithAndWithoutTheIndex) {
    for (const text::SearchFolding folding :
         {text::SearchFolding::Full, text::SearchFolding::Letters}) {
        const bool full = folding == text::SearchFolding::Full;
        TempFolder tmp;
        const std::string data = makeForgivingCollection(tmp.path(), folding).string();
        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(std::string(full ? "full rule" : "letters rule") +
                         (indexed ? ", with the index" : ", without the index"));
            if (indexed) {
                ASSERT_EQ(runCli({"import", "--data", data}, tmp.path()).status, 0);
            }
            for (const ForgivingExample& e : forgivingExamples()) {
                const CliRun run =
                    runCli({"render", "--data", data, "--search", e.phrase}, tmp.path());
                ASSERT_EQ(run.status, 0) << run.err;
                const auto page = parseJsonObject(run.out);
                ASSERT_TRUE(page.has_value()) << run.out;
                EXPECT_EQ(listedQuestions(page->at("page_content")), full ? e.full : e.letters)
                    << e.phrase;
            }
        }
    }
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

    settings.replace(settings.find("gone.mdb"), 8, "sample.mdb");
    writeFile(data_ / "settings.ini", settings + "\n[Reader]\nsearch_folding=loose\n");
    expectFailure({"render", "--data", data}, "search_folding = \"loose\" is neither letters");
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

TEST_F(Cli, ImportProgressIsOneLineWrittenOverOnlyOnATerminal) {
    struct Case {
        const char* name;
        bool terminal;
        bool quiet;
    };
    for (const Case& c :
         {Case{"a file", false, false}, Case{"a terminal", true, false},
          Case{"--quiet to a file", false, true}, Case{"--quiet to a terminal", true, true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tmp_.path() / "cache");
        std::vector<std::string> args = {"import", "--data", data_.string()};
        if (c.quiet) args.push_back("--quiet");
        const CliRun run =
            c.terminal ? runCliOnTerminal(args, tmp_.path()) : runCli(args, tmp_.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "groups\t36\nqa\t110\n");
        if (c.quiet) {
            EXPECT_EQ(run.err, "");
        } else if (c.terminal) {
            EXPECT_TRUE(contains(run.err, "Reading qa: 110 of 110 rows\n")) << run.err;
            EXPECT_TRUE(contains(run.err, "\rIndexing the questions for search: 110 of 110\n"))
                << run.err;
        } else {
            EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
            EXPECT_TRUE(contains(run.err, "\nReading qa: 110 of 110 rows\n")) << run.err;
            EXPECT_TRUE(contains(run.err, "\nIndexing the questions for search: 110 of 110\n"))
                << run.err;
            EXPECT_TRUE(contains(run.err, "\nBuilt the search index ")) << run.err;
        }
    }
}

// A copy of the sample's Access file with one bit flipped: the page that holds rows 30 to 55 of
// the questions no longer names its table, so libmdb passes it over.
std::string sampleWithALostPage() {
    std::string bytes = readFile(testData() / "sample" / "sample.mdb");
    constexpr std::size_t kPage = 4096;
    bytes[36 * kPage + 4] ^= 1;
    return bytes;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

TEST_F(Cli, ADamagedAccessFileFailsEveryTimeAndIsNotCached) {
    writeFile(data_ / "sample.mdb", sampleWithALostPage());
    for (int run = 0; run < 2; ++run) {
        for (const char* command : {"import", "render"}) {
            const CliRun r = runCli({command, "--data", data_.string()}, tmp_.path());
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("\"qa\""), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("only 84 of its 110 rows"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
            EXPECT_EQ(filesIn(tmp_.path() / "cache" / "zarvel" / "snapshots"),
                      std::vector<std::string>{});
        }
    }
}

TEST_F(Cli, LibmdbOutputNeverReachesStandardOutput) {
    // MDBOPTS makes libmdb dump every row it reads to standard output, as it does on its own
    // for some damaged files.
    const std::vector<std::string> noisy = {"MDBOPTS=debug_row"};
    CliRun r = runCli({"render", "--data", data_.string(), "?id=17"}, tmp_.path(), noisy);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\"address\":")) << r.out.substr(0, 200);
    EXPECT_TRUE(parseJsonObject(r.out).has_value());
    // The noise went here: its first lines, and how many more were left out.
    EXPECT_NE(r.err.find("more lines of warnings from reading the file left out"),
              std::string::npos)
        << r.err;

    fs::remove_all(tmp_.path() / "cache");
    r = runCli({"import", "--data", data_.string()}, tmp_.path(), noisy);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "groups\t36\nqa\t110\n");
}

std::string withDbName(const fs::path& data, const std::string& name) {
    std::string settings = readFile(data / "settings.ini");
    settings.replace(settings.find("sample.mdb"), 10, name);
    return settings;
}

TEST_F(Cli, ADatabaseNameThatIsNoFileFailsWithoutWaiting) {
    ASSERT_EQ(::mkfifo((data_ / "pipe.sqlite").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((data_ / "pipe.db").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((data_ / "pipe.mdb").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((data_ / "pipe").c_str(), 0600), 0);
    fs::create_directory(data_ / "folder.db");
    struct Case {
        const char* dbName;
        const char* says;
    };
    for (const Case& c :
         {Case{"pipe.sqlite", "is not a regular file"}, Case{"pipe.db", "is not a regular file"},
          Case{"pipe.mdb", "is not a regular file"}, Case{"pipe", "is not a regular file"},
          Case{"folder.db", "is a folder, not a file"}}) {
        writeFile(data_ / "settings.ini", withDbName(data_, c.dbName));
        expectFailure({"render", "--data", data_.string()}, c.says);
        writeFile(data_ / "settings.ini", readFile(testData() / "sample" / "settings.ini"));
    }
}

TEST_F(Cli, AnAbsoluteDatabaseNameIsTakenAsItStands) {
    const fs::path elsewhere = tmp_.path() / "elsewhere" / "collection.mdb";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(data_ / "sample.mdb", elsewhere);
    fs::remove(data_ / "sample.mdb");
    writeFile(data_ / "settings.ini", withDbName(data_, elsewhere.string()));
    const CliRun r = runCli({"import", "--data", data_.string()}, tmp_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "groups\t36\nqa\t110\n");

    fs::remove(elsewhere);
    expectFailure({"render", "--data", data_.string()},
                  "The database file " + elsewhere.string() + " is missing");
}

TEST_F(Cli, SettingsThatAreNoFileFailWithoutWaiting) {
    fs::remove(data_ / "settings.ini");
    ASSERT_EQ(::mkfifo((data_ / "settings.ini").c_str(), 0600), 0);
    expectFailure({"render", "--data", data_.string()}, "is not a regular file");
    fs::remove(data_ / "settings.ini");
    fs::create_symlink("/dev/zero", data_ / "settings.ini");
    expectFailure({"render", "--data", data_.string()}, "is not a regular file");
    fs::remove(data_ / "settings.ini");
    fs::create_directory(data_ / "settings.ini");
    expectFailure({"render", "--data", data_.string()}, "is a folder, not a file");
}

// A collection in a SQLite file of the given text encoding, with what makeCollection makes.
fs::path makeCollectionIn(const fs::path& into, const char* encoding) {
    const fs::path data = makeCollection(into, "");
    const fs::path file = data / "collection.sqlite";
    fs::remove(file);
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db::execute(db.get(),
                std::string("PRAGMA encoding = '") + encoding +
                    "';"
                    "CREATE TABLE groups (gid INTEGER, parent, gtitle TEXT, sort_order INTEGER,"
                    " totalSubMenus INTEGER, totalQuestions INTEGER);"
                    "CREATE TABLE qa (qid INTEGER, gid INTEGER, qtitle TEXT, qtext TEXT,"
                    " qanswer TEXT);"
                    "INSERT INTO groups VALUES (1, 0, 'کتاب‌ها', 1, 0, 3);"
                    "INSERT INTO qa VALUES (1, 1, 'کتاب خوب', 'کدام کتاب؟', '<p>این کتاب</p>'),"
                    " (2, 1, 'دفتر', 'يك كتاب', ''), (3, 1, 'قلم', 'نه', 'نه');");
    return data;
}

TEST(CliCollections, AnyTextEncodingWorksWithTheSearchIndex) {
    for (const char* encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(encoding);
        TempFolder tmp;
        const fs::path data = makeCollectionIn(tmp.path(), encoding);
        const std::vector<std::string> search = {"render", "--data", data.string(), "--search",
                                                 "کتاب"};
        const CliRun before = runCli(search, tmp.path());
        ASSERT_EQ(before.status, 0) << before.err;
        const CliRun import = runCli({"import", "--data", data.string()}, tmp.path());
        ASSERT_EQ(import.status, 0) << import.err;
        EXPECT_NE(import.err.find("Built the search index"), std::string::npos) << import.err;
        EXPECT_EQ(import.out, "groups\t1\nqa\t3\n");
        for (int run = 0; run < 2; ++run) {
            const CliRun after = runCli(search, tmp.path());
            ASSERT_EQ(after.status, 0) << after.err;
            const auto page = parseJsonObject(after.out);
            ASSERT_TRUE(page.has_value());
            EXPECT_NE(page->at("page_content").find(pieces::searchHeader("کتاب", 2, 1, 1)),
                      std::string::npos)
                << page->at("page_content");
            EXPECT_EQ(after.out, before.out);
        }
    }
}

// In write-ahead-log mode a read-only connection would create the log and its index beside
// the collection; neither the reader nor the index build may.
TEST(CliCollections, NothingIsCreatedBesideACollectionInWalMode) {
    TempFolder tmp;
    const fs::path data = makeCollectionIn(tmp.path(), "UTF-8");
    {
        db::SqliteHandle db =
            db::openSqlite((data / "collection.sqlite").string(), SQLITE_OPEN_READWRITE);
        db::execute(db.get(), "PRAGMA journal_mode=WAL");
    }
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(data)) names.insert(e.path().filename());
        names.erase("Tirmand.html");  // the menu page, which the data folder keeps
        return names;
    };
    const std::set<std::string> before = files();
    ASSERT_EQ(before, (std::set<std::string>{"settings.ini", "collection.sqlite"}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "--data", data.string(), "--search", "کتاب"},
          {"import", "--data", data.string()},
          {"render", "--data", data.string(), "--search", "کتاب"}}) {
        const CliRun r = runCli(args, tmp.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(files(), before) << args[0];
    }
}

TEST_F(Cli, ANameTheTablesLackFailsBeforeAnythingIsBuilt) {
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    for (const Case& c : {Case{"question=qtext", "question=qtextX",
                               "[tbl_questions] question = qtextX, but the table qa"},
                          Case{"tbl_subjects=groups", "tbl_subjects=groupz",
                               "[Database_info] tbl_subjects = groupz, but the database"},
                          Case{"title=gtitle", "title=qtitle", "[tbl_subjects] title = qtitle"}}) {
        std::string settings = readFile(testData() / "sample" / "settings.ini");
        settings.replace(settings.find(c.from), std::string(c.from).size(), c.to);
        writeFile(data_ / "settings.ini", settings);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", "--data", data_.string()},
              {"render", "--data", data_.string(), "--search", "پرسش"}}) {
            expectFailure(args, c.says);
        }
        EXPECT_FALSE(fs::exists(tmp_.path() / "cache" / "zarvel" / "search"));
    }
}

// What one run built is what the next start finds: the snapshot that the index was made from
// is not replaced by a second build of it.
TEST(CliTogether, AnImportBesideARenderLeavesNothingToRebuild) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        TempFolder tmp;
        const fs::path data = copySample(tmp.path());
        const std::vector<CliRun> together = runCliTogether(
            {{"import", "--data", data.string()}, {"render", "--data", data.string()}}, tmp.path());
        ASSERT_EQ(together[0].status, 0) << together[0].err;
        ASSERT_EQ(together[1].status, 0) << together[1].err;
        const CliRun next = runCli({"import", "--data", data.string()}, tmp.path());
        EXPECT_NE(next.err.find("Up to date: " + (tmp.path() / "cache").string()),
                  std::string::npos)
            << next.err;
        EXPECT_EQ(next.err.find("Built"), std::string::npos) << next.err;
    }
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
