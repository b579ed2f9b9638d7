#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/failure.h"
#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/core/utf8.h"
#include "app/core/viewer_state.h"
#include "app/db/cache_file.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/search_index/found_rows.h"
#include "app/db/search_index/index_phrase.h"
#include "app/db/search_index/search_index_file.h"
#include "app/db/sqlite_handle.h"
#include "content/answer_rewriting.h"
#include "content/search_results_query.h"
#include "search/subtree.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_support.h"
#include "tools/collection/large_collection.h"

namespace zarvel::db {
namespace {

namespace fs = std::filesystem;

TEST(IndexPhrase, OnlyPhrasesOfThreeCharactersOrMoreThatTheTokenizerKeeps) {
    using text::SearchFolding;
    const auto q = [](std::initializer_list<const char*> trigrams) {
        std::string out;
        for (const char* t : trigrams) out += std::string(out.empty() ? "" : " AND ") + t;
        return out;
    };
    struct Case {
        const char* phrase;
        std::optional<std::string> letters;  // every trigram of the phrase folded, once
        std::optional<std::string> full;     // those of each way its gaps give, or its pieces'
        bool exact = false;                  // the rows it matches hold the phrase
    };
    const std::string twoWords =
        q({"\"کتا\"", "\"تاب\"", "\"اب \"", "\"ب ع\"", "\" عل\"", "\"علی\""});
    const Case cases[] = {
        {"", std::nullopt, std::nullopt},
        {"ab", std::nullopt, std::nullopt},
        {"کت", std::nullopt, std::nullopt},
        {" ک ", "\" ک \"", "\" ک \"", true},  // spaces count, as exact search makes them
        {"abc", "\"abc\"", "\"abc\"", true},
        {"ABC", "\"abc\"", "\"abc\"", true},
        {"PyThon", q({"\"pyt\"", "\"yth\"", "\"tho\"", "\"hon\""}),
         q({"\"pyt\"", "\"yth\"", "\"tho\"", "\"hon\""})},
        {"كتاب علي", twoWords,
         "(" + q({"\"کتا\"", "\"تاب\"", "\"ابع\"", "\"بعل\"", "\"علی\""}) + ") OR (" + twoWords +
             ")"},
        {"کِتابـ", q({"\"کتا\"", "\"تاب\""}), q({"\"کتا\"", "\"تاب\""})},
        {"a b", "\"a b\"", std::nullopt},  // "ab" holds no trigram
        {"a b c d e f",
         q({"\"a b\"", "\" b \"", "\"b c\"", "\" c \"", "\"c d\"", "\" d \"", "\"d e\"", "\" e \"",
            "\"e f\""}),
         std::nullopt},  // too many ways, and pieces too short
        {"a\"b", "\"a\"\"b\"", "\"a\"\"b\"", true},
        {"50%_", q({"\"50%\"", "\"0%_\""}), q({"\"50%\"", "\"0%_\""})},
        {"aaaaa", "\"aaa\"", "\"aaa\""},                 // one trigram, but "aaa" is not "aaaaa"
        {"ab\xD9", std::nullopt, std::nullopt},          // not UTF-8
        {"ab\xEF\xBF\xBF", std::nullopt, std::nullopt},  // U+FFFF, which the tokenizer changes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(indexPhrase(c.phrase, SearchFolding::Letters), c.letters) << c.phrase;
        EXPECT_EQ(indexPhrase(c.phrase, SearchFolding::Full), c.full) << c.phrase;
        EXPECT_FALSE(indexMatchIsExact(c.phrase, SearchFolding::Letters)) << c.phrase;
        if (c.full) {
            EXPECT_EQ(indexMatchIsExact(c.phrase, SearchFolding::Full), c.exact) << c.phrase;
        }
    }
}

// One collection, opened four times: without an index, where every search scans and SQLite
// itself counts (the reference); the same with the results counted on several threads; with
// the index; and with the index but without the scan's counter, where the index's own counter
// tests each part's rows.
struct Collection {
    fs::path data;
    Schema schema;
    std::unique_ptr<Database> scan;
    std::unique_ptr<Database> parallelScan;
    std::unique_ptr<Database> indexed;
    std::unique_ptr<Database> indexedAlone;
    std::vector<std::string> scopes;  // as the search command makes them, and some odd ones

    // Each database under the rule.
    void open(const fs::path& cache, text::SearchFolding folding);
};

Schema schemaOf(const fs::path& data) {
    return readSchema(IniFile::load(data / "settings.ini"));
}

std::unique_ptr<Database> openDatabase(const fs::path& data, const Schema& schema,
                                       const fs::path& cache, bool parallelCounts = true,
                                       text::SearchFolding folding = text::SearchFolding::Full) {
    Database::Options options = optionsFor(schema, cache, {});
    options.folding = folding;
    if (!parallelCounts) options.searchColumns.reset();
    return Database::open(connectionString(schema, data.string() + "/"), options);
}

void attachIndex(Database& db, const Schema& schema, const fs::path& cache) {
    const SearchIndexFile index(db.engineFile(), cache, searchColumnsOf(schema));
    index.build({});
    std::optional<SearchIndexLayout> layout = index.current();
    ASSERT_TRUE(layout);
    db.attachSearchIndex(index.file(), std::move(*layout));
}

void Collection::open(const fs::path& cache, text::SearchFolding folding) {
    scan = openDatabase(data, schema, cache, false, folding);
    parallelScan = openDatabase(data, schema, cache, true, folding);
    indexed = openDatabase(data, schema, cache, true, folding);
    attachIndex(*indexed, schema, cache);
    indexedAlone = openDatabase(data, schema, cache, false, folding);
    attachIndex(*indexedAlone, schema, cache);
}

// Every scope of the scope list, and lists the search command never makes: part of a
// top-level subject's subtree, two subtrees, no subject, a subject that does not exist.
std::vector<std::string> scopesOf(const Database& db, const Schema& schema,
                                  const std::vector<std::string>& extra) {
    std::vector<std::string> scopes = {"-1", "", "987654"};
    Query top(db);
    top.setSql("Select * from " + schema.subjectsTable + " Where " + schema.subjectParentCol +
               " = 0 order by " + schema.subjectPriorityCol);
    top.open();
    std::vector<std::string> subtrees;
    for (; !top.eof(); top.next()) {
        ViewerState state;
        subtrees.push_back(
            search::getAllChilds(db, schema, state, top.fieldAsInteger(schema.subjectIdCol)));
    }
    scopes.insert(scopes.end(), subtrees.begin(), subtrees.end());
    if (subtrees.size() >= 2) scopes.push_back(subtrees[0] + "," + subtrees[1]);
    for (std::size_t i = 0; i < subtrees.size() && i < 4; ++i) {
        const std::size_t comma = subtrees[i].find(',');
        if (comma != std::string::npos) scopes.push_back(subtrees[i].substr(comma + 1));
    }
    scopes.insert(scopes.end(), extra.begin(), extra.end());
    return scopes;
}

// The rows of a query, every column of the question, in their order.
std::vector<std::string> rowsOf(Query& q, const Schema& schema) {
    std::vector<std::string> rows;
    for (; !q.eof(); q.next()) {
        std::string row;
        for (const std::string& c :
             {schema.questionIdCol, schema.questionSubjectCol, schema.questionTitleCol,
              schema.questionTextCol, schema.questionAnswerCol}) {
            row += q.fieldAsText(c) + '\x1f';
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Phrases as users type them, and as exact search pads them with spaces.
const std::vector<std::string>& phrases() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> p = {
            // Persian words and phrases, both forms of yeh and of kaf on either side
            "کتاب",
            "كتاب",
            "یادگیری",
            "يادگيري",
            "زبان فارسی",
            "سلامت",
            "حافظه",
            "برنامه",
            "علی",
            "على",
            "موسى",
            "موسی",
            "کی",
            "یک",
            "يك",
            "یکی",
            "پردازنده",
            "نرم‌افزار",
            // Latin in both cases
            "python",
            "PYTHON",
            "Python",
            "sql",
            "SQL",
            "html",
            "Wi-Fi",
            "C++",
            // "%" and "_" are characters like any other
            "%",
            "50%",
            "0% ",
            "_",
            "user_name",
            "r_n",
            "e_n",
            // quotes
            "\"",
            "\"SQL\"",
            "it's",
            "'",
            "«",
            // 1, 2 and 3 characters
            "ک",
            "a",
            "ی",
            "کت",
            "ab",
            "ای",
            "کتا",
            "یکی",
            "pyt",
            "ت و",
            // across markup
            "</b> ",
            "<p>",
            "\">",
            "qid=",
            "&amp;qid=",
            ".</p><p>",
            "<br> <b>",
            // what the index's own query language would read, and bytes that are no text
            "*",
            "کتاب*",
            "NEAR(",
            "NEAR(کتاب یک)",
            "python OR sql",
            "^کتاب",
            "col:python",
            "\x01",
            "a\tb",
            "\xED\xA0\x80",  // a lone surrogate, as UTF-8
            "\xFF",
            "کتا\xD8",  // a letter cut short
            // nothing, and what no question holds
            "",
            "ژژژ",
            "zzzq",
            // what the full rule folds: diacritics, tatweel, the joiners, letter forms, digits
            "کِتاب",
            "کتــاب",
            "كتاب",
            "کتاب خوب",
            "میشود",
            "می شود",
            "می‌شود",
            "می  شود",
            "می\u200C\u200Dشود",
            "1402",
            "۱۴۰۲",
            "١٤٠٢",
            "سال 1402",
            "رساله",
            "رسالة",
            "مساله",
            "مسأله",
            "پاییز",
            "پائیز",
            "آب",
            "اب",
            "اب روان",
            "بهمن",
            "به من",
            "کتاب‌ها",
            "کتابها",
            "کتاب ها",
            "ها. کتاب",
            "ها.کتاب",
            "kitab . kitab",
            "ب،خ",
            "\u064E\u064F",
            "\u200C",
            "ی ک ت ا ب",
        };
        for (const char* s :
             {"کتاب", "یک", "python", "50%", "و", "کِتاب", "می شود", "‌کتاب‌"}) {
            p.push_back(content::getSearchPhrase(s, true));
        }
        return p;
    }();
    return list;
}

void expectSameResults(const Collection& c, const Database& other, bool hasIndex);

// By both rules.
void expectSameResults(Collection& c, const fs::path& cache) {
    for (const text::SearchFolding folding :
         {text::SearchFolding::Full, text::SearchFolding::Letters}) {
        SCOPED_TRACE(folding == text::SearchFolding::Full ? "by the full rule"
                                                          : "by the letters rule");
        c.open(cache, folding);
        for (const Database* other : {c.parallelScan.get(), c.indexed.get(), c.indexedAlone.get()})
            expectSameResults(c, *other, other != c.parallelScan.get());
    }
}

void expectSameResults(const Collection& c, const Database& other, bool hasIndex) {
    Query scan(*c.scan);
    Query indexed(other);
    int usedIndex = 0;
    for (const std::string& scope : c.scopes) {
        for (const std::string& phrase : phrases()) {
            SCOPED_TRACE("scope \"" + scope + "\" phrase \"" + phrase + "\"" +
                         (hasIndex ? "" : " without the index"));
            content::setSearchResultsQuery(scan, c.schema, scope, phrase);
            content::setSearchResultsQuery(indexed, c.schema, scope, phrase);
            ASSERT_EQ(scan.sql().find(kSearchSchema), std::string::npos);
            if (indexed.sql().find(kSearchSchema) != std::string::npos) ++usedIndex;
            scan.open();
            indexed.open();
            ASSERT_EQ(indexed.recordCount(), scan.recordCount());
            const std::int32_t count = scan.recordCount();
            ASSERT_EQ(rowsOf(indexed, c.schema), rowsOf(scan, c.schema));
            // A later page, reached by one long move, as the page builder moves.
            for (const std::int32_t page : {2, count / 20 + 1}) {
                scan.open();
                indexed.open();
                scan.moveBy((page - 1) * 20);
                indexed.moveBy((page - 1) * 20);
                ASSERT_EQ(indexed.eof(), scan.eof());
                if (!scan.eof()) {
                    EXPECT_EQ(indexed.fieldAsText(c.schema.questionIdCol),
                              scan.fieldAsText(c.schema.questionIdCol));
                }
            }
        }
    }
    // Most of the cases went through the index, not around it.
    if (hasIndex) {
        EXPECT_GT(usedIndex, static_cast<int>(c.scopes.size() * phrases().size() / 2));
    }
}

class SearchIndexTest : public ::testing::Test {
protected:
    testing::TempFolder tmp_;
};

TEST_F(SearchIndexTest, FindsWhatTheScanFindsInTheSameOrderOnTheSample) {
    Collection c;
    c.data = testing::copySample(tmp_.path());
    c.schema = schemaOf(c.data);
    c.open(tmp_.path() / "cache", text::SearchFolding::Full);
    c.scopes = scopesOf(*c.scan, c.schema, {"200", "17", "17,18,19,20,21,22"});
    expectSameResults(c, tmp_.path() / "cache");
}

// A generated collection with more top-level subjects than the index has parts, and rows
// that no part holds: text the tokenizer would change, subjects outside the tree, a cycle.
TEST_F(SearchIndexTest, FindsWhatTheScanFindsInTheSameOrderOnAGeneratedCollection) {
    bench::CollectionShape shape;
    shape.questions = 700;
    shape.subjects = 130;
    shape.topLevelSubjects = 26;
    shape.maxDepth = 5;
    shape.bigSubjectQuestions = 80;
    shape.scopedSubtreeQuestions = 40;
    shape.answerBytes = 400;
    Collection c;
    c.data = tmp_.path() / "generated";
    bench::writeCollection(c.data, shape);
    {
        SqliteHandle db = openSqlite((c.data / "large.sqlite").string(), SQLITE_OPEN_READWRITE);
        execute(db.get(),
                "INSERT INTO subjects VALUES (5001, 99999, 'بی‌والد', 1, 0, 2),"
                " (5002, 5003, 'دور یک', 1, 1, 1), (5003, 5002, 'دور دو', 1, 1, 1);"
                "INSERT INTO questions VALUES"
                " (90001, 5001, 'کتاب python', 'سوال', '<p>کتاب</p>'),"
                " (90002, 5001, NULL, 'کتاب و python', NULL),"
                " (90003, 5002, 12345, 'یک کتاب', '50% user_name'),"
                " (90004, 5003, 'کتاب' || char(0) || 'python', 'متن', 'پاسخ کتاب'),"
                " (90005, 1, 'کتاب', 'یک', CAST(X'D9DA20707974686F6E20DB8C' AS TEXT)),"
                " (90006, 2, 'python ' || char(65535), 'کتاب', 'یک'),"
                " (90007, 'x1', 'کتاب python', 'یکی', 'یک'),"
                " (90008, 2.5, 'کتاب', 'python', '50%'),"
                " (90009, NULL, 'کتاب', 'python', 'یک'),"
                // the spellings of one word that the full rule makes one, and those it keeps apart
                " (90012, 1, 'کِتابِ خوب', 'کتــاب خوب', 'كتاب'),"
                " (90013, 2, 'می‌شود', 'میشود', 'می شود'),"
                " (90014, 1, 'سال ۱۴۰۲', '1402', '١٤٠٢'),"
                " (90015, 2, 'رسالة و مسأله', 'رساله و مساله', 'پائیز و پاییز'),"
                " (90016, 1, 'آب روان', 'اب روان', 'به من بگو'),"
                " (90017, 2, 'ماه بهمن', 'دفترکتا', 'ب نو'),"
                " (90018, 1, 'کتاب‌ها. کتاب،خوب', 'Kitab . KITAB',"
                " 'می‌ شود و می  شود');"
                // rowids at both ends of 64 bits, which the counters' stretches must span
                "INSERT INTO questions (rowid, id, subject_id, title, question, answer) VALUES"
                " (9223372036854775807, 90010, 2, 'کتاب آخر', 'python', 'یک'),"
                " (-9223372036854775808, 90011, 1, 'کتاب اول', 'یکی', 'python');");
    }
    c.schema = schemaOf(c.data);
    c.open(tmp_.path() / "cache", text::SearchFolding::Full);
    const SearchIndexLayout* layout = c.indexed->searchIndex();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->oddRows);
    EXPECT_TRUE(layout->parts.back().remainder);
    c.scopes = scopesOf(*c.scan, c.schema, {"5001", "5002,5003", "1,5001"});
    expectSameResults(c, tmp_.path() / "cache");
}

// Rows enough that a search counts them apart from reading its first rows: forty questions of
// subject 1, ids from `firstId` + 1, each with the title, text and answer given as SQL values.
std::string fortyRows(std::string_view values, int firstId = 100) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
           " INSERT INTO qa SELECT " +
           std::to_string(firstId) + " + i, 1, " + std::string(values) + " FROM n;";
}

// A phrase is counted by the index's word lists: never across two columns, in runs that hold it
// anywhere, in both spellings of kaf, in the rows the lists leave out; a phrase of several runs
// where they follow one another, gaps of spaces and punctuation as they are.
TEST_F(SearchIndexTest, CountsPhrasesByTheWordListsAsTheScanCountsThem) {
    const fs::path data =
        testing::makeCollection(tmp_.path(),
                                "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 8);"
                                "INSERT INTO qa VALUES (1, 1, 'کتاب', 'خانه', ''),"
                                " (2, 1, 'کتابخانه‌ها', '', NULL),"
                                " (3, 1, NULL, 'این كتابخانه', 'x'),"
                                " (4, 1, '', '', '<p>کتابخانه</p>'),"
                                " (5, 1, 'PYTHON-3', 'و', 'و'),"
                                " (6, 1, 'یك', 'و', 'و'),"
                                " (7, 1, 'کتابخانه', '', CAST(X'D9' AS TEXT)),"
                                " (8, 1, 'xکتابخانهx', '', ''),"
                                " (9, 1, 'کتاب  خانه', '', ''),"
                                " (10, 1, '', 'یک کتاب خانه.', '');" +
                                    fortyRows("'پر کتابخانه', 'خانه', ''"));
    const Schema schema = schemaOf(data);
    const fs::path cache = tmp_.path() / "cache";
    // Under the letters rule the trigrams answer, each row they give tested.
    const struct {
        std::string phrase;
        std::int32_t count;
        std::optional<std::int32_t> full = std::nullopt;  // where the full rule finds more
    } cases[] = {
        // one run
        {"کتابخانه", 45},
        {"كتابخانه", 45},
        {"کتاب", 48},
        {"خانه", 48},
        {"ه‌ه", 1},
        {"python", 1},
        {"PYTHON", 1},
        {"n-3", 1},
        {"کت", 48},
        {"یک", 2},
        {"ژژژ", 0},
        {"و", 2},
        // several runs; a gap of the phrase also joins its words
        {"کتاب خانه", 1, 46},
        {"کتاب  خانه", 1, 47},
        {"ب  خ", 1, 47},
        {"کتاب خانه.", 1},
        {" کتاب ", 1},
        {" کتابخانه", 41},
        {"خانه. ", 0},
        {"<p>ک", 1},
        {"</p>", 1},
        {"ON-3", 1},
    };
    for (const text::SearchFolding folding :
         {text::SearchFolding::Letters, text::SearchFolding::Full}) {
        const bool full = folding == text::SearchFolding::Full;
        auto scan = openDatabase(data, schema, cache, false, folding);
        auto indexed = openDatabase(data, schema, cache, true, folding);
        attachIndex(*indexed, schema, cache);
        const SearchIndexLayout* layout = indexed->searchIndex();
        ASSERT_NE(layout, nullptr);
        EXPECT_TRUE(layout->oddRows);  // row 7
        for (const auto& c : cases) {
            SCOPED_TRACE(c.phrase + (full ? " by the full rule" : " by the letters rule"));
            Query expected(*scan);
            Query q(*indexed);
            content::setSearchResultsQuery(expected, schema, "-1", c.phrase);
            content::setSearchResultsQuery(q, schema, "-1", c.phrase);
            // One trigram is answered by the trigrams alone.
            if (full && !indexMatchIsExact(c.phrase, folding)) {
                EXPECT_NE(q.sql().find(kFoundRowsTable), std::string::npos);
            }
            expected.open();
            q.open();
            const std::int32_t count = full ? c.full.value_or(c.count) : c.count;
            EXPECT_EQ(expected.recordCount(), count);
            EXPECT_EQ(q.recordCount(), count);
            EXPECT_EQ(rowsOf(q, schema), rowsOf(expected, schema));
        }
    }
}

// A phrase as long as a search box takes (32,767 characters), its runs repeated many times, is
// found by the word lists as the scan finds it: in the rows that hold it whole, not in those
// that hold it in part.
TEST_F(SearchIndexTest, ALongPhraseIsFoundByTheWordListsAsTheScanFindsIt) {
    const char* const words[] = {"کتاب", "و", "خانه", "<p>", "python", "،", "یک", "«آب»"};
    std::string text;
    for (int i = 0; text::characterCount(text) < 33000; ++i) {
        text += words[(i * 5 + i / 7) % 8];
        text += i % 9 == 0 ? ". " : " ";
    }
    // 65 rows hold all of it, more than a search looks for by their places alone; 4 its first
    // half only.
    const std::string inserts =
        "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 69);"
        "CREATE TABLE t (x); INSERT INTO t VALUES ('" +
        text +
        "');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65)"
        " INSERT INTO qa SELECT i, 1, 'عنوان', (SELECT x FROM t), '' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4)"
        " INSERT INTO qa SELECT 100 + i, 1, '', substr((SELECT x FROM t), 1, 20000), 'پاسخ'"
        " FROM n; DROP TABLE t;";
    const fs::path data = testing::makeCollection(tmp_.path(), inserts);
    const Schema schema = schemaOf(data);
    const fs::path cache = tmp_.path() / "cache";
    auto scan = openDatabase(data, schema, cache, false);
    auto indexed = openDatabase(data, schema, cache);
    attachIndex(*indexed, schema, cache);
    // The first characters of the text (two bytes each, or one for ASCII).
    const auto first = [&](std::size_t characters) {
        std::size_t at = 0;
        for (; characters > 0; --characters)
            at += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 2;
        return text.substr(0, at);
    };
    const std::string longest = first(32767);
    const struct {
        std::string phrase;
        std::int32_t count;
    } cases[] = {
        {longest, 65},
        {longest.substr(2, longest.size() - 4), 65},  // cut inside its first and last words
        {first(15000), 69},
        {text + " ژ", 0},
        {"ژ " + first(15000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase.size());
        Query expected(*scan);
        Query q(*indexed);
        content::setSearchResultsQuery(expected, schema, "-1", c.phrase);
        content::setSearchResultsQuery(q, schema, "-1", c.phrase);
        EXPECT_NE(q.sql().find(kFoundRowsTable), std::string::npos);
        expected.open();
        q.open();
        EXPECT_EQ(expected.recordCount(), c.count);
        EXPECT_EQ(q.recordCount(), c.count);
        EXPECT_EQ(rowsOf(q, schema), rowsOf(expected, schema));
    }
}

// Two searches open at once on one connection, each read on after the other ran: each keeps
// its own rows.
TEST_F(SearchIndexTest, TwoSearchesOpenAtOnceReadTheirOwnRows) {
    const fs::path data = testing::makeCollection(
        tmp_.path(), "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 80);" +
                         fortyRows("'کتاب', 'متن', ''") + fortyRows("'خانه', 'متن', ''", 200));
    const Schema schema = schemaOf(data);
    const fs::path cache = tmp_.path() / "cache";
    auto db = openDatabase(data, schema, cache);
    attachIndex(*db, schema, cache);
    Query books(*db);
    Query houses(*db);
    content::setSearchResultsQuery(books, schema, "-1", "کتاب");
    books.open();
    content::setSearchResultsQuery(houses, schema, "-1", "خانه");
    houses.open();
    books.moveBy(39);  // past the rows read at opening
    houses.moveBy(39);
    EXPECT_EQ(books.fieldAsText(schema.questionIdCol), "140");
    EXPECT_EQ(houses.fieldAsText(schema.questionIdCol), "240");
    EXPECT_EQ(books.recordCount(), 40);
    EXPECT_EQ(houses.recordCount(), 40);
}

// The index file removed while the reader runs (the cache cleaned, or a newer index renamed
// into its place): the reader goes on searching the one it attached.
TEST_F(SearchIndexTest, AnAttachedIndexStillAnswersOnceItsFileIsGone) {
    const fs::path data =
        testing::makeCollection(tmp_.path(), "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 40);" +
                                                 fortyRows("'کتاب خوب', 'متن', ''"));
    const Schema schema = schemaOf(data);
    const fs::path cache = tmp_.path() / "cache";
    auto db = openDatabase(data, schema, cache);
    attachIndex(*db, schema, cache);
    fs::remove(db->searchIndexFile());
    for (const char* phrase : {"کتاب", "کتاب خوب", "مت"}) {
        Query q(*db);
        content::setSearchResultsQuery(q, schema, "-1", phrase);
        q.open();
        EXPECT_EQ(q.recordCount(), 40) << phrase;
    }
}

// Word lists that do not hang together fail the count as a damaged file would, not with a
// wrong number: the rows of every run, or the places that only phrases of several runs read.
TEST_F(SearchIndexTest, DamagedWordListsFailTheCountsThatReadThem) {
    const struct {
        std::string damage;
        std::vector<std::string> failing;
        std::vector<std::string> counted;  // 41 rows each
    } cases[] = {
        {"UPDATE zarvel_word_rows SET rows = X'80'", {"کتاب", "مت", "کتاب خوب"}, {}},
        {"UPDATE zarvel_word_places SET places = X'01058001'",
         {"کتاب خوب", "ب خو"},
         {"کتاب", "مت"}},
        {"DELETE FROM zarvel_word_places", {"کتاب خوب"}, {"کتاب"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const testing::TempFolder tmp;
        const fs::path data =
            testing::makeCollection(tmp.path(),
                                    "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 41);"
                                    "INSERT INTO qa VALUES (1, 1, 'کتاب خوب', 'متن', 'پاسخ');" +
                                        fortyRows("'کتاب خوب', 'متن', ''"));
        const Schema schema = schemaOf(data);
        const fs::path cache = tmp.path() / "cache";
        auto db = openDatabase(data, schema, cache);
        const SearchIndexFile index(db->engineFile(), cache, searchColumnsOf(schema));
        index.build({});
        {
            SqliteHandle file = openCacheFile(index.file(), SQLITE_OPEN_READWRITE);
            execute(file.get(), c.damage);
        }
        std::optional<SearchIndexLayout> layout = index.current();
        ASSERT_TRUE(layout);
        db->attachSearchIndex(index.file(), std::move(*layout));
        for (const std::string& phrase : c.failing) {
            Query q(*db);
            const auto search = [&] {
                content::setSearchResultsQuery(q, schema, "-1", phrase);
                q.open();
            };
            EXPECT_THROW(search(), DamagedDatabase) << phrase;
        }
        for (const std::string& phrase : c.counted) {
            Query q(*db);
            content::setSearchResultsQuery(q, schema, "-1", phrase);
            q.open();
            EXPECT_EQ(q.recordCount(), 41) << phrase;
        }
    }
}

TEST_F(SearchIndexTest, IsBuiltAgainWhenTheDatabaseChangesAndNeverWritesIt) {
    const fs::path data = testing::makeCollection(
        tmp_.path(),
        "INSERT INTO groups VALUES (1, 0, 'یک', 1, 0, 2);"
        "INSERT INTO qa VALUES (1, 1, 'کتاب خوب', 'متن', 'پاسخ'), (2, 1, 'کتاب بد', '', '');");
    const fs::path file = data / "collection.sqlite";
    const Schema schema = schemaOf(data);
    const std::string before = testing::readFile(file);
    const auto modified = fs::last_write_time(file);

    const SearchIndexFile index(file, tmp_.path() / "cache", searchColumnsOf(schema));
    EXPECT_FALSE(index.current());
    EXPECT_TRUE(index.build({}));
    EXPECT_TRUE(index.current());
    EXPECT_FALSE(index.build({}));  // current: left as it is
    {
        auto db = openDatabase(data, schema, tmp_.path() / "cache");
        std::optional<SearchIndexLayout> layout = index.current();
        db->attachSearchIndex(index.file(), std::move(*layout));
        Query q(*db);
        content::setSearchResultsQuery(q, schema, "-1", "کتاب");
        q.open();
        EXPECT_EQ(q.recordCount(), 2);
    }
    EXPECT_EQ(testing::readFile(file), before);
    EXPECT_EQ(fs::last_write_time(file), modified);

    {
        SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READWRITE);
        execute(db.get(), "INSERT INTO qa VALUES (3, 1, 'کتاب سوم', '', '')");
    }
    EXPECT_FALSE(index.current());
    EXPECT_TRUE(index.build({}));
    auto db = openDatabase(data, schema, tmp_.path() / "cache");
    std::optional<SearchIndexLayout> layout = index.current();
    ASSERT_TRUE(layout);
    db->attachSearchIndex(index.file(), std::move(*layout));
    Query q(*db);
    content::setSearchResultsQuery(q, schema, "-1", "کتاب");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    // Nothing of the build is left beside the index.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(index.file().parent_path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{index.file().filename().string()});
}

// The word lists, whether the workers keep their rows' lists in memory to the end or write
// them to disk every few rows, on one thread or eight: the same tables, byte for byte.
TEST_F(SearchIndexTest, TheWordListsAreTheSameHoweverOftenTheyGoToDisk) {
    bench::CollectionShape shape;
    shape.questions = 2500;
    shape.subjects = 60;
    shape.topLevelSubjects = 12;
    shape.bigSubjectQuestions = 300;
    shape.scopedSubtreeQuestions = 100;
    shape.answerBytes = 400;
    const fs::path data = tmp_.path() / "generated";
    bench::writeCollection(data, shape);
    const Schema schema = schemaOf(data);
    const auto tables = [&](std::size_t threads, std::size_t wordListBytes) {
        const fs::path cache = tmp_.path() / ("cache-" + std::to_string(threads) + "-" +
                                              std::to_string(wordListBytes));
        const SearchIndexFile index(data / "large.sqlite", cache, searchColumnsOf(schema));
        EXPECT_TRUE(index.build({}, nullptr, threads, wordListBytes));
        SqliteHandle db = openCacheFile(index.file());
        std::string dump;
        for (const char* sql : {"SELECT chunk, first, hex(words) FROM zarvel_words",
                                "SELECT word, hex(rows) FROM zarvel_word_rows",
                                "SELECT word, length(places), hex(places) FROM zarvel_word_places",
                                "SELECT max(length(places)) > 70000 FROM zarvel_word_places"}) {
            Statement stmt = prepare(db.get(), sql);
            while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c)
                    dump += std::string(columnText(stmt.get(), c)) + "|";
                dump += "\n";
            }
        }
        return dump;
    };
    const std::string whole = tables(1, 0);
    // One run's places are written a buffer at a time.
    EXPECT_TRUE(whole.ends_with("\n1|\n"));
    for (const auto& [threads, bytes] :
         {std::pair<std::size_t, std::size_t>{8, 0}, {3, 1}, {8, 64 << 10}, {2, 1 << 20}}) {
        EXPECT_TRUE(tables(threads, bytes) == whole) << threads << " threads, " << bytes;
    }
}

TEST_F(SearchIndexTest, AStoppedBuildLeavesNothingBehind) {
    bench::CollectionShape shape;
    shape.questions = 3000;
    shape.subjects = 60;
    shape.bigSubjectQuestions = 100;
    shape.scopedSubtreeQuestions = 100;
    bench::writeCollection(tmp_.path() / "generated", shape);
    const Schema schema = schemaOf(tmp_.path() / "generated");
    const SearchIndexFile index(tmp_.path() / "generated" / "large.sqlite", tmp_.path() / "cache",
                                searchColumnsOf(schema));
    const std::atomic<bool> stop{true};
    EXPECT_THROW(index.build({}, &stop), Failure);
    EXPECT_FALSE(index.current());
    EXPECT_TRUE(fs::is_empty(index.file().parent_path()));
}

// The desktop reader searches by scan until its background build is done, then by the index.
TEST_F(SearchIndexTest, TheReaderTakesUpTheIndexOnceBuiltInTheBackground) {
    auto reader = testing::openReader(testing::copySample(tmp_.path()), tmp_.path());
    reader->activate();
    reader->showBaseContent();
    const SearchIndexFile& index = reader->searchIndexFile();
    for (int i = 0; i < 600 && !index.current(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(index.current());
    auto page = testing::shownPage(*reader, "");
    for (int i = 0; i < 600 && reader->database().searchIndex() == nullptr; ++i) {
        reader->fillAfterLoad(page, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(reader->database().searchIndex(), nullptr);
    EXPECT_TRUE(reader->search(page, {"حافظه", false}, -1));
    EXPECT_EQ(reader->state().recordCount, 48);

    // A second reader on the same collection finds the index current at start-up.
    reader.reset();
    auto again = testing::openReader(tmp_.path() / "data", tmp_.path());
    EXPECT_NE(again->database().searchIndex(), nullptr);
}

}  // namespace
}  // namespace zarvel::db
