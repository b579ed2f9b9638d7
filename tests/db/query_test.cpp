#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::db {
namespace {

// A small SQLite collection: table t with n rows (id 1..n, stored in reverse id order),
// and a few rows with Nulls and texts in table s.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = tmp_.path() / "q.sqlite";
        {
            SqliteHandle db =
                openSqlite(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            execute(
                db.get(),
                "CREATE TABLE t (id INTEGER, grp INTEGER, title TEXT, body TEXT);"
                "CREATE INDEX t_grp ON t(grp);"
                "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i-1 FROM n WHERE i>1)"
                " INSERT INTO t SELECT i, i % 3, 'title ' || i, printf('%.*c', 500, 'x') FROM n;"
                "CREATE TABLE s (id INTEGER, title TEXT, num TEXT, real REAL);"
                "INSERT INTO s VALUES (1, NULL, '42', 2.5), (2, '', 'x', NULL),"
                " (3, 'پرسش', NULL, 1e10);");
        }
        Database::Options options;
        options.titleColumns = {"title"};
        db_ = Database::openSqliteFile(file_, options);
    }

    testing::TempFolder tmp_;
    std::filesystem::path file_;
    std::unique_ptr<Database> db_;
};

TEST_F(QueryTest, RowCountIsExactRightAfterOpening) {
    Query q(*db_);
    for (const auto& [where, expected] : std::vector<std::pair<std::string, int>>{
             {"1=2", 0}, {"id <= 5", 5}, {"id <= 32", 32}, {"id <= 33", 33}, {"1", 100}}) {
        q.setSql("Select * from t Where " + where);
        q.open();
        EXPECT_EQ(q.recordCount(), expected) << where;
        EXPECT_EQ(q.eof(), expected == 0) << where;
    }
}

TEST_F(QueryTest, RowsComeInStoredOrderAndMovesStopAtTheEnd) {
    Query q(*db_);
    q.setSql("Select * from t Where 1");
    q.open();
    EXPECT_EQ(q.fieldAsInteger("id"), 100);
    q.moveBy(0);
    EXPECT_EQ(q.fieldAsInteger("id"), 100);
    q.next();
    EXPECT_EQ(q.fieldAsInteger("ID"), 99);  // names ignore case
    q.moveBy(40);                           // past the rows read at opening
    EXPECT_EQ(q.fieldAsInteger("id"), 59);
    q.moveBy(3);  // a short step on the live rows
    EXPECT_EQ(q.fieldAsInteger("id"), 56);
    q.moveBy(50);  // a long one
    EXPECT_EQ(q.fieldAsInteger("id"), 6);
    int seen = 0;
    for (; !q.eof(); q.next()) ++seen;
    EXPECT_EQ(seen, 6);
    q.moveBy(10);
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.fieldAsText("id"), Failure);
}

TEST_F(QueryTest, AnIndexedLookupKeepsStoredOrderAndPagesAcrossTheBuffer) {
    Query q(*db_);
    q.setSql("Select * from t Where grp=1");
    q.open();
    ASSERT_EQ(q.recordCount(), 34);  // 100, 97, ..., 1
    q.moveBy(20);
    std::vector<int> ids;
    for (int k = 0; k < 20 && !q.eof(); ++k, q.next()) ids.push_back(q.fieldAsInteger("id"));
    EXPECT_EQ(ids, (std::vector<int>{40, 37, 34, 31, 28, 25, 22, 19, 16, 13, 10, 7, 4, 1}));
}

TEST_F(QueryTest, AListOfValuesOnAnIndexedColumnStillGivesStoredOrder) {
    Query q(*db_);
    q.setSql("Select * from t Where grp in (2, 0) and id > 90");
    q.open();
    std::vector<int> ids;
    for (; !q.eof(); q.next()) ids.push_back(q.fieldAsInteger("id"));
    EXPECT_EQ(ids, (std::vector<int>{99, 98, 96, 95, 93, 92}));
}

// Queries that differ only in the number they look up share prepared statements; each still
// reads its own rows, also while the others are open.
TEST_F(QueryTest, QueriesOfOneFormReadTheirOwnRowsSideBySide) {
    const auto expected = [](int grp, int from) {
        std::vector<int> ids;
        for (int id = 100; id >= 1; --id) {
            if (id % 3 == grp) ids.push_back(id);
        }
        return std::vector<int>(ids.begin() + from, ids.end());
    };
    Query one(*db_);
    Query two(*db_);
    for (int round = 0; round < 2; ++round) {
        one.setSql("Select * from t Where grp = 1");
        two.setSql("Select * from t Where grp = " + std::to_string(round == 0 ? 2 : 0));
        one.open();
        two.open();
        one.moveBy(round == 0 ? 0 : 30);  // past the buffer, by a second statement
        two.moveBy(1);
        std::vector<int> a;
        std::vector<int> b;
        while (!one.eof() || !two.eof()) {
            if (!one.eof()) {
                a.push_back(one.fieldAsInteger("id"));
                one.next();
            }
            if (!two.eof()) {
                b.push_back(two.fieldAsInteger("id"));
                two.next();
            }
        }
        EXPECT_EQ(a, expected(1, round == 0 ? 0 : 30));
        EXPECT_EQ(b, expected(round == 0 ? 2 : 0, 1));
    }
    Query q(*db_);
    for (const int id : {5, 50, 500}) {
        q.setSql("Select * from t Where id = " + std::to_string(id));
        q.open();
        EXPECT_EQ(q.recordCount(), id <= 100 ? 1 : 0);
        if (!q.eof()) {
            EXPECT_EQ(q.fieldAsText("title"), "title " + std::to_string(id));
        }
    }
}

TEST_F(QueryTest, MovingFarSkipsToTheRowWithoutStepping) {
    Query q(*db_);
    q.setSql("Select * from t Where 1");
    q.open();
    q.moveBy(97);
    EXPECT_EQ(q.fieldAsText("title"), "title 3");
    q.next();
    EXPECT_EQ(q.fieldAsText("title"), "title 2");
}

TEST_F(QueryTest, NullReadsAsEmptyOrZeroButFailsAsAValue) {
    Query q(*db_);
    q.setSql("Select * from s Where 1");
    q.open();
    EXPECT_EQ(q.fieldAsText("title"), "");
    EXPECT_THROW(q.valueAsText("title"), Failure);
    EXPECT_EQ(q.fieldAsInteger("num"), 42);
    EXPECT_EQ(q.fieldAsText("real"), "2.5");
    q.next();
    EXPECT_EQ(q.valueAsText("title"), "");  // an empty text is a value
    EXPECT_EQ(q.fieldAsInteger("real"), 0);
    EXPECT_THROW(q.fieldAsInteger("num"), Failure);  // "x" is no number
    q.next();
    EXPECT_EQ(q.valueAsText("title"), "پرسش");
    EXPECT_EQ(q.fieldAsInteger("num"), 0);
    EXPECT_EQ(q.valueAsText("id"), "3");
    EXPECT_THROW(q.fieldAsInteger("real"), Failure);  // 1e10 is out of range
}

TEST_F(QueryTest, FailuresOfTheEngineAndOfNamesAreReported) {
    Query q(*db_);
    q.setSql("Select * from missing Where 1");
    EXPECT_THROW(q.open(), Failure);
    q.setSql("Select * from t Where nosuch = 1");
    EXPECT_THROW(q.open(), Failure);
    q.setSql("Select * from t Where 1");
    q.open();
    EXPECT_THROW(q.fieldAsText("nosuch"), Failure);
}

TEST_F(QueryTest, SettingTheSqlClosesTheResult) {
    Query q(*db_);
    q.setSql("Select * from t Where 1");
    q.open();
    EXPECT_TRUE(q.isOpen());
    q.setSql("Select * from t Where 1=2");
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.sql(), "Select * from t Where 1=2");
}

TEST_F(QueryTest, ParametersAreValuesNeverSql) {
    Query q(*db_);
    q.setSql("Select * from t Where title = ?");
    q.addParameter("title 7' or '1'='1");
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
    q.setSql("Select * from t Where title = ?");
    q.addParameter("title 7");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryTest, TopAndTitleOrderAreTranslated) {
    Query q(*db_);
    q.setSql("Select TOP 3 * from t order by id desc");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldAsInteger("id"), 100);
}

TEST_F(QueryTest, TheFileIsOpenedReadOnly) {
    EXPECT_THROW(execute(db_->handle(), "INSERT INTO t VALUES (1, 1, 'x', 'y')"), Failure);
}

TEST(Database, RefusesWhatIsNoDatabase) {
    testing::TempFolder tmp;
    testing::writeFile(tmp.path() / "notes.txt", "just text");
    Database::Options options;
    options.cacheFolder = tmp.path() / "cache";
    const auto cs = [&](const std::string& name) {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (tmp.path() / name).string() +
               ";Persist Security Info=False";
    };
    EXPECT_THROW(Database::open(cs("notes.txt"), options), Failure);
    EXPECT_THROW(Database::open(cs("missing.sqlite"), options), Failure);
    EXPECT_THROW(Database::open(cs(""), options), Failure);  // the data folder itself
    testing::writeFile(tmp.path() / "broken.sqlite", "not really sqlite, just a long text....");
    EXPECT_THROW(Database::open(cs("broken.sqlite"), options), Failure);
}

}  // namespace
}  // namespace zarvel::db
