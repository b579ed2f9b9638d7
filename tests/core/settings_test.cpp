#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/code_pages.h"
#include "app/core/failure.h"
#include "app/core/ini_file.h"
#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/core/utf8.h"
#include "tests/support/test_support.h"

namespace zarvel {
namespace {

TEST(IniFile, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
    const IniFile ini = IniFile::parse(
        "[DATABASE_INFO]\r\nDB_NAME =  sample.mdb  \r\n; a comment\r\n"
        "[tbl_subjects]\nid=gid\nnot a pair\n");
    EXPECT_EQ(ini.value("Database_info", "db_name"), "sample.mdb");
    EXPECT_EQ(ini.value("TBL_SUBJECTS", "ID"), "gid");
    EXPECT_EQ(ini.value("tbl_subjects", "title"), "");
    EXPECT_EQ(ini.value("missing", "id"), "");
    EXPECT_FALSE(ini.find("tbl_subjects", "title").has_value());
}

TEST(IniFile, FirstOfTwoEqualKeysWinsAndValuesStopAt2047Characters) {
    const std::string longValue(3000, 'x');
    const IniFile ini = IniFile::parse("[s]\nk=first\nK=second\nlong=" + longValue + "\n");
    EXPECT_EQ(ini.value("s", "k"), "first");
    EXPECT_EQ(ini.value("s", "long").size(), 2047u);
    // Characters, not bytes: a Persian value of 3000 letters keeps 2047 of them.
    std::string persian;
    for (int i = 0; i < 3000; ++i) persian += "ب";
    EXPECT_EQ(IniFile::parse("[s]\nk=" + persian).value("s", "k").size(), 2047u * 2);
}

TEST(IniFile, AMissingFileReadsAsEmpty) {
    const IniFile ini = IniFile::load("/nonexistent/settings.ini");
    EXPECT_EQ(ini.value("Database_info", "db_name"), "");
}

TEST(IniFile, AFileInTheWindowsCodePageIsDecoded) {
    const IniFile ini = IniFile::parse("[Reader]\ncredit_text=\xC8\xC7\n");
    EXPECT_EQ(ini.value("reader", "credit_text"), "با");
}

TEST(IniFile, ASemicolonAfterABlankStartsAComment) {
    struct Case {
        const char* line;
        const char* value;
    };
    for (const Case& c : {Case{"k=gid ; the id", "gid"}, Case{"k=gid\t;the id", "gid"},
                          Case{"k=gid        ; a ; b", "gid"}, Case{"k= ; nothing", ""},
                          Case{"k=a;b", "a;b"}, Case{"k=&amp;x", "&amp;x"},
                          Case{"k=http://a.example/?x=1;y=2", "http://a.example/?x=1;y=2"}}) {
        EXPECT_EQ(IniFile::parse(std::string("[s]\n") + c.line + "\n").value("s", "k"), c.value)
            << c.line;
    }
}

// The example of the README, as a user would copy it into a settings file.
TEST(IniFile, TheReadmeExampleReadsAsItStands) {
    const std::string readme = testing::readFile(testing::testData() / ".." / ".." / "README.md");
    const std::size_t start = readme.find("```ini\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("```", start + 7);
    ASSERT_NE(end, std::string::npos);
    const IniFile ini = IniFile::parse(readme.substr(start + 7, end - start - 7));
    const Schema fromReadme = readSchema(ini);
    const Schema sample =
        readSchema(IniFile::load(testing::testData() / "sample" / "settings.ini"));
    for (std::string Schema::*field :
         {&Schema::dbName, &Schema::subjectsTable, &Schema::questionsTable, &Schema::subjectIdCol,
          &Schema::subjectParentCol, &Schema::subjectTitleCol, &Schema::subjectPriorityCol,
          &Schema::questionIdCol, &Schema::questionSubjectCol, &Schema::questionTitleCol,
          &Schema::questionTextCol, &Schema::questionAnswerCol}) {
        EXPECT_EQ(fromReadme.*field, sample.*field);
    }
    EXPECT_NO_THROW(checkSchemaNames(fromReadme));
    EXPECT_EQ(ini.value("Reader", "source_prefix_1"),
              "http://www.qa-archive.example/persian/squestions/");
}

std::string utf16(std::string_view utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = text::nextCodePoint(utf8, pos);
        const auto unit = [&](char32_t u) {
            const char hi = static_cast<char>(u >> 8);
            const char lo = static_cast<char>(u & 0xFF);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        };
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

TEST(IniFile, Utf16WithAByteOrderMarkIsRead) {
    const std::string settings =
        "[Database_info]\r\ntbl_subjects=groups\r\n[Reader]\r\n"
        "credit_text=پرسش و پاسخ 😀\r\n";
    for (const bool bigEndian : {false, true}) {
        const IniFile ini = IniFile::parse(utf16(settings, bigEndian));
        EXPECT_EQ(ini.value("Database_info", "tbl_subjects"), "groups");
        EXPECT_EQ(ini.value("Reader", "credit_text"), "پرسش و پاسخ 😀");
    }
    // Without its mark, UTF-16 is told by its zero bytes.
    try {
        IniFile::parse(utf16(settings, false).substr(2));
        ADD_FAILURE() << "read";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("UTF-16"), std::string::npos) << f.what();
    }
}

TEST(IniFile, OnlyARegularFileOfAtMostAMegabyteIsRead) {
    testing::TempFolder tmp;
    const std::filesystem::path file = tmp.path() / "settings.ini";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
        {"endless device", [&] { std::filesystem::create_symlink("/dev/zero", file); },
         "is not a regular file"},
        {"folder", [&] { std::filesystem::create_directory(file); }, "is a folder, not a file"},
        {"large file",
         [&] { testing::writeFile(file, "[s]\nk=v\n" + std::string(IniFile::kMaxFileBytes, ' ')); },
         "is larger than 1 MB"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(file);
        c.make();
        try {
            IniFile::load(file);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Failure& f) {
            const std::string message = f.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(file);
    testing::writeFile(file, "[s]\nk=v\n" + std::string(IniFile::kMaxFileBytes - 8, ' '));
    EXPECT_EQ(IniFile::load(file).value("s", "k"), "v");
}

TEST(Schema, ReadsTheTwelveNamesWithColumnsUnderTheFixedSectionNames) {
    const IniFile ini = IniFile::load(testing::testData() / "sample" / "settings.ini");
    const Schema s = readSchema(ini);
    EXPECT_EQ(s.dbName, "sample.mdb");
    EXPECT_EQ(s.subjectsTable, "groups");
    EXPECT_EQ(s.questionsTable, "qa");
    EXPECT_EQ(s.subjectIdCol, "gid");
    EXPECT_EQ(s.subjectParentCol, "parent");
    EXPECT_EQ(s.subjectTitleCol, "gtitle");
    EXPECT_EQ(s.subjectPriorityCol, "sort_order");
    EXPECT_EQ(s.questionIdCol, "qid");
    EXPECT_EQ(s.questionSubjectCol, "gid");
    EXPECT_EQ(s.questionTitleCol, "qtitle");
    EXPECT_EQ(s.questionTextCol, "qtext");
    EXPECT_EQ(s.questionAnswerCol, "qanswer");
    EXPECT_NO_THROW(checkSchemaNames(s));
}

TEST(Schema, ColumnKeysAreNotTakenFromSectionsNamedAfterTheTables) {
    const Schema s = readSchema(IniFile::parse(
        "[Database_info]\ntbl_subjects=groups\n[groups]\nid=gid\n[tbl_subjects]\ntitle=t\n"));
    EXPECT_EQ(s.subjectIdCol, "");
    EXPECT_EQ(s.subjectTitleCol, "t");
}

TEST(Schema, NamesThatAreNotPlainIdentifiersFailNamingTheSetting) {
    Schema s = readSchema(IniFile::load(testing::testData() / "sample" / "settings.ini"));
    for (const char* bad : {"", "gid; drop table x", "a b", "`x`", "t\"", "نام"}) {
        Schema copy = s;
        copy.questionTitleCol = bad;
        try {
            checkSchemaNames(copy);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Failure& f) {
            EXPECT_NE(std::string(f.what()).find("[tbl_questions] title"), std::string::npos)
                << f.what();
        }
    }
}

TEST(Schema, ConnectionStringJoinsThePiecesAndNamesTheFile) {
    Schema s;
    s.dbName = "sample.mdb";
    const std::string cs = connectionString(s, "/home/u/zarvel/data/");
    EXPECT_EQ(cs,
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/u/zarvel/data/sample.mdb;"
              "Persist Security Info=False");
    EXPECT_EQ(dataSourceOf(cs), "/home/u/zarvel/data/sample.mdb");
    s.dbName.clear();
    EXPECT_EQ(dataSourceOf(connectionString(s, "/d/")), "/d/");
    // An absolute name stands as it is given; a relative one lies inside the data folder.
    s.dbName = "/srv/collections/qa.sqlite";
    EXPECT_EQ(dataSourceOf(connectionString(s, "/d/")), "/srv/collections/qa.sqlite");
    s.dbName = "sub/qa.sqlite";
    EXPECT_EQ(dataSourceOf(connectionString(s, "/d/")), "/d/sub/qa.sqlite");
}

TEST(ReaderSettings, DefaultsUnlessTheSectionSaysOtherwise) {
    const ReaderSettings defaults = readReaderSettings(IniFile::parse(""));
    EXPECT_EQ(defaults.sourcePrefix1, "http://www.qa-archive.example/persian/squestions/");
    EXPECT_EQ(defaults.sourcePrefix2, "http://qa-archive.example/persian/squestions/");
    EXPECT_FALSE(defaults.creditText.empty());
    EXPECT_EQ(defaults.title, "");

    const ReaderSettings r = readReaderSettings(
        IniFile::parse("[reader]\nSOURCE_PREFIX_1=http://a/\ncredit_email=me@x.example\ntitle= "
                       "پرسش‌ها \n"));
    EXPECT_EQ(r.sourcePrefix1, "http://a/");
    EXPECT_EQ(r.sourcePrefix2, defaults.sourcePrefix2);
    EXPECT_EQ(r.creditEmail, "me@x.example");
    EXPECT_EQ(r.title, "پرسش‌ها");
}

TEST(ReaderSettings, Jet3CodePageIsAWindowsCodePageOrNone) {
    const auto read = [](const std::string& value) {
        return readReaderSettings(IniFile::parse("[Reader]\njet3_code_page=" + value + "\n"))
            .jet3CodePage;
    };
    EXPECT_EQ(readReaderSettings(IniFile::parse("")).jet3CodePage, 0);
    EXPECT_EQ(read(""), 0);
    EXPECT_EQ(read("1256"), 1256);
    EXPECT_EQ(read(" 1252 "), 1252);
    EXPECT_EQ(read("874"), 874);
    for (const char* bad : {"437", "65001", "0", "-1252", "cp1252", "12 52", "99999999999"}) {
        try {
            read(bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const Failure& f) {
            EXPECT_NE(std::string(f.what()).find("jet3_code_page"), std::string::npos) << f.what();
        }
    }
}

TEST(ReaderSettings, SearchFoldingAndSuggestionsTakeTheirFewValues) {
    const auto read = [](const std::string& lines) {
        return readReaderSettings(IniFile::parse("[Reader]\n" + lines + "\n"));
    };
    const ReaderSettings defaults = readReaderSettings(IniFile::parse(""));
    EXPECT_EQ(defaults.searchFolding, text::SearchFolding::Full);
    EXPECT_TRUE(defaults.suggestions);
    for (const char* v : {"letters", " Letters ", "LETTERS"})
        EXPECT_EQ(read(std::string("search_folding=") + v).searchFolding,
                  text::SearchFolding::Letters)
            << v;
    for (const char* v : {"full", "", "Full"})
        EXPECT_EQ(read(std::string("search_folding=") + v).searchFolding, text::SearchFolding::Full)
            << v;
    EXPECT_FALSE(read("suggestions=0").suggestions);
    EXPECT_TRUE(read("suggestions=1").suggestions);
    EXPECT_TRUE(read("suggestions=").suggestions);
    const struct {
        const char* line;
        const char* key;
    } bad[] = {
        {"search_folding=letter", "search_folding"}, {"search_folding=none", "search_folding"},
        {"search_folding=0", "search_folding"},      {"suggestions=2", "suggestions"},
        {"suggestions=off", "suggestions"},          {"suggestions=yes", "suggestions"}};
    for (const auto& b : bad) {
        try {
            read(b.line);
            ADD_FAILURE() << b.line << " was taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), Failure::Kind::Settings) << b.line;
            EXPECT_NE(std::string(f.what()).find(b.key), std::string::npos) << f.what();
        }
    }
}

// A reader's own choice holds over the collection's, key by key.
TEST(ReaderSettings, AReadersChoiceHoldsOverTheCollectionsDefault) {
    ReaderSettings collection;
    collection.searchFolding = text::SearchFolding::Letters;
    collection.suggestions = false;
    const SearchChoices kept = searchChoices(collection, {});
    EXPECT_EQ(kept.folding, text::SearchFolding::Letters);
    EXPECT_FALSE(kept.suggestions);
    const SearchChoices own = searchChoices(collection, {text::SearchFolding::Full, true});
    EXPECT_EQ(own.folding, text::SearchFolding::Full);
    EXPECT_TRUE(own.suggestions);
    EXPECT_TRUE(searchChoices(collection, {std::nullopt, true}).suggestions);
    EXPECT_EQ(searchChoices(collection, {std::nullopt, true}).folding,
              text::SearchFolding::Letters);
}

TEST(CodePages, TheChosenOneThenTheDeclaredOneThenWindows1256) {
    struct Case {
        int declared;
        int chosen;
        int used;
    };
    for (const Case c : {Case{1252, 0, 1252}, Case{1256, 0, 1256}, Case{936, 0, 936},
                         Case{0, 0, 1256}, Case{437, 0, 1256}, Case{65001, 0, 1256},
                         Case{1252, 1256, 1256}, Case{0, 1251, 1251}, Case{1256, 1252, 1252}}) {
        EXPECT_EQ(jet3CodePage(c.declared, c.chosen), c.used) << c.declared << " " << c.chosen;
    }
    for (const int windows :
         {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        EXPECT_TRUE(isWindowsCodePage(windows)) << windows;
    }
    for (const int other : {0, 437, 850, 1200, 1259, 20127, 65001}) {
        EXPECT_FALSE(isWindowsCodePage(other)) << other;
    }
}

}  // namespace
}  // namespace zarvel
