#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/db/database.h"
#include "app/db/jet_sql.h"
#include "app/db/query.h"
#include "app/db/sql_functions.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

TEST(JetSql, TranslatesToSqliteFormsWithTheSameMeaning) {
    const Dialect dialect{{"gtitle", "qtitle"}, {"keyed"}};
    struct Case {
        const char* jet;
        const char* sqlite;
    };
    const Case cases[] = {
        {"Select TOP 10 * from qa order by qid desc",
         "Select * from qa order by qid desc LIMIT 10"},
        {"Select * from groups Where parent=12 order by gtitle",
         "Select * from groups Where parent=12 order by gtitle COLLATE zarvel_fa"},
        {"Select * from groups Where parent = 0 order by sort_order",
         "Select * from groups Where parent = 0 order by sort_order"},
        // Without "order by", the stored order.
        {"Select * from groups Where 1", "Select * from groups Where 1 ORDER BY rowid"},
        {"Select * from qa Where 1=2", "Select * from qa Where 1=2 ORDER BY rowid"},
        {"Select * from groups Where Left(gtitle,1)='ا' or Left(gtitle,1)='آ'",
         "Select * from groups Where zarvel_left(gtitle,1)='ا' or zarvel_left(gtitle,1)='آ' "
         "ORDER BY rowid"},
        {"Select * from qa Where `qtitle` like ? and gid in (1,2)",
         "Select * from qa Where `qtitle` like ? and gid in (1,2) ORDER BY rowid"},
        {"Select * from keyed Where 1", "Select * from keyed Where 1"},
        {"Select count(*) as n from qa", "Select count(*) as n from qa"},
        {"Select * from qa, groups Where 1", "Select * from qa, groups Where 1"},
        {"select top 5 * from qa order by `QTITLE` desc",
         "select * from qa order by `QTITLE` COLLATE zarvel_fa desc LIMIT 5"},
        // Words inside string literals are left alone.
        {"Select * from qa Where qtitle = 'order by qtitle'",
         "Select * from qa Where qtitle = 'order by qtitle' ORDER BY rowid"},
    };
    for (const Case& c : cases) EXPECT_EQ(jetToSqlite(c.jet, dialect), c.sqlite) << c.jet;
}

TEST(JetSql, NumbersComparedToAColumnBecomeParametersAfterTheQuerysOwn) {
    const Dialect dialect{{"gtitle"}, {}};
    struct Case {
        const char* jet;
        const char* sqlite;
        std::vector<std::int64_t> values;
        int firstValue;
    };
    const Case cases[] = {
        {"Select * from groups Where parent = 12",
         "Select * from groups Where parent = ?1 ORDER BY rowid",
         {12},
         1},
        {"Select * from qa Where qid=345",
         "Select * from qa Where qid=?1 ORDER BY rowid",
         {345},
         1},
        {"Select * from groups Where `parent`=0 order by gtitle",
         "Select * from groups Where `parent`=?1 order by gtitle COLLATE zarvel_fa",
         {0},
         1},
        // The query's own "?" come first, wherever they stand.
        {"Select * from qa Where gid = 7 and qtitle like ?",
         "Select * from qa Where gid = ?2 and qtitle like ?1 ORDER BY rowid",
         {7},
         2},
        // Constants, lists, other comparisons, negative and broken numbers stay as they are.
        {"Select * from qa Where 1=2", "Select * from qa Where 1=2 ORDER BY rowid", {}, 1},
        {"Select * from qa Where gid in (1,2) and qid >= 3 and qid <> 4",
         "Select * from qa Where gid in (1,2) and qid >= 3 and qid <> 4 ORDER BY rowid",
         {},
         1},
        {"Select * from qa Where gid = -1 or gid = 1.5 or gid = 99999999999999999999",
         "Select * from qa Where gid = -1 or gid = 1.5 or gid = 99999999999999999999 ORDER BY "
         "rowid",
         {},
         1},
        {"Select * from qa Where qtitle = '12' or qtitle = 'a = 5'",
         "Select * from qa Where qtitle = '12' or qtitle = 'a = 5' ORDER BY rowid",
         {},
         1},
        {"Select TOP 10 * from qa Where gid = 3 order by qid desc",
         "Select * from qa Where gid = ?1 order by qid desc LIMIT 10",
         {3},
         1},
    };
    for (const Case& c : cases) {
        const ReusableSql r = jetToReusableSqlite(c.jet, dialect);
        EXPECT_TRUE(r.numbered) << c.jet;
        EXPECT_EQ(r.sql, c.sqlite) << c.jet;
        EXPECT_EQ(r.values, c.values) << c.jet;
        EXPECT_EQ(r.firstValue, c.firstValue) << c.jet;
    }
    // A query that numbers or names its own parameters is left as it is.
    const ReusableSql named =
        jetToReusableSqlite("Select * from qa Where gid = ?1 and qid = 5", dialect);
    EXPECT_FALSE(named.numbered);
    EXPECT_EQ(named.sql, "Select * from qa Where gid = ?1 and qid = 5 ORDER BY rowid");
    EXPECT_TRUE(named.values.empty());
}

class EngineFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = tmp_.path() / "f.sqlite";
        {
            SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            execute(db.get(), "CREATE TABLE g (id INTEGER, title TEXT)");
            int id = 0;
            for (const char* t : {"یادگیری", "ثبت", "آب", "پرسش", "اسب", "کتاب", "گل", "لاله",
                                  "ژاله", "سیب", "چای", "حافظ", "تاریخ", "زمین", "كتاب"}) {
                execute(db.get(),
                        "INSERT INTO g VALUES (" + std::to_string(++id) + ", '" + t + "')");
            }
        }
        Database::Options options;
        options.titleColumns = {"title"};
        db_ = Database::openSqliteFile(file, options);
    }
    std::vector<std::string> titles(const std::string& where, const std::string& order = "") {
        Query q(*db_);
        q.setSql("Select * from g Where " + where + order);
        q.open();
        std::vector<std::string> out;
        for (; !q.eof(); q.next()) out.push_back(q.valueAsText("title"));
        return out;
    }
    testing::TempFolder tmp_;
    std::unique_ptr<Database> db_;
};

TEST_F(EngineFunctions, TitlesSortInPersianAlphabeticalOrder) {
    const auto sorted = titles("1", " order by title");
    const std::vector<std::string> expected = {"آب",   "اسب",  "پرسش", "تاریخ", "ثبت",
                                               "چای",  "حافظ", "زمین", "ژاله",  "سیب",
                                               "كتاب", "کتاب", "گل",   "لاله",  "یادگیری"};
    // The two kafs may sort either way round but stay together.
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i == 10 || i == 11) continue;
        EXPECT_EQ(sorted[i], expected[i]) << i;
    }
}

// The collator is opened when a statement first sorts by it, on each connection, under its
// name in any letter case; other names stay unknown.
TEST_F(EngineFunctions, TheCollationComesWhenAStatementFirstNamesIt) {
    const std::vector<std::string> expected = titles("1", " order by title");
    for (int connection = 0; connection < 2; ++connection) {
        SqliteHandle db = openSqlite((tmp_.path() / "f.sqlite").string(), SQLITE_OPEN_READONLY);
        registerReaderFunctions(db.get(), text::SearchFolding::Full);
        for (const char* name : {"zarvel_fa", "ZARVEL_FA", "Zarvel_Fa"}) {
            Statement sorted =
                prepare(db.get(), std::string("SELECT title FROM g ORDER BY title COLLATE ") +
                                      name + ", title");
            std::vector<std::string> got;
            while (sqlite3_step(sorted.get()) == SQLITE_ROW) {
                got.emplace_back(columnText(sorted.get(), 0));
            }
            EXPECT_EQ(got, expected) << name;
        }
        EXPECT_THROW(prepare(db.get(), "SELECT title FROM g ORDER BY title COLLATE zarvel_xx"),
                     Failure);
    }
}

TEST_F(EngineFunctions, LeftTakesCharacters) {
    EXPECT_EQ(titles("Left(title,1)='ا' or Left(title,1)='آ'"),
              (std::vector<std::string>{"آب", "اسب"}));
    EXPECT_EQ(titles("Left(title,1)='پ'"), (std::vector<std::string>{"پرسش"}));
}

TEST_F(EngineFunctions, ContainsFoldsYehKafAndLatinCaseWithLiteralWildcards) {
    Query q(*db_);
    const auto contains = [&](const std::string& text, const std::string& phrase) {
        q.setSql("Select zarvel_contains(?, ?) as r from g Where id=1");
        q.addParameter(text);
        q.addParameter(phrase);
        q.open();
        return q.fieldAsInteger("r") == 1;
    };
    EXPECT_TRUE(contains("كتاب علي", "کتاب علی"));
    EXPECT_TRUE(contains("Python", "PYTHON"));
    EXPECT_FALSE(contains("100 percent", "100%"));
    EXPECT_TRUE(contains("100% sure", "0%"));
    EXPECT_FALSE(contains("a_b", "a%b"));
    EXPECT_FALSE(contains("axb", "a_b"));
    EXPECT_TRUE(contains("anything", ""));
}

// The rule the connection was opened with: the full rule by default, the letters rule on
// asking.
TEST_F(EngineFunctions, ContainsComparesByTheConnectionsRule) {
    Database::Options letters;
    letters.folding = text::SearchFolding::Letters;
    const std::unique_ptr<Database> old = Database::openSqliteFile(db_->engineFile(), letters);
    const auto contains = [&](const Database& db, const std::string& text,
                              const std::string& phrase) {
        Query q(db);
        q.setSql("Select zarvel_contains(?, ?) as r from g Where id=1");
        q.addParameter(text);
        q.addParameter(phrase);
        q.open();
        return q.fieldAsInteger("r") == 1;
    };
    const struct {
        const char* text;
        const char* phrase;
        bool full;
        bool letters;
    } cases[] = {
        {"کِتاب", "کتاب", true, false},        {"می‌شود", "می شود", true, false},
        {"۱۴۰۲", "1402", true, false},        {"PYTHON", "python", true, true},
        {"كتاب علي", "کتاب علی", true, true}, {"به من", "بهمن", false, false},
        {"anything", "", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contains(*db_, c.text, c.phrase), c.full) << c.text << " / " << c.phrase;
        EXPECT_EQ(contains(*old, c.text, c.phrase), c.letters) << c.text << " / " << c.phrase;
    }
}

}  // namespace
}  // namespace zarvel::db
