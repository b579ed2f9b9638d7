// Searches of the large collection as the reader runs them (the first page of results: count,
// twenty rows, marking, pager), against the sqlite3 tool scanning the same database with LIKE
// for the count and the first twenty rows.
//   zarvel-bench-search --large=DIR --work=DIR --phrase=P --short-phrase=P --scoped-phrase=P

#include <fstream>
#include <memory>
#include <stdexcept>

#include "app/db/query.h"
#include "app/engine/reader.h"
#include "bench/support/bench_support.h"
#include "browser/memory_document.h"
#include "page/page_files.h"
#include "search/subtree.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

std::string sqlText(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// The count and the first page of rows, with the LIKE of the original engine's dialect.
std::string likeScan(const Schema& schema, const std::string& phrase, const std::string& scope) {
    if (phrase.find_first_of("%_") != std::string::npos)
        throw std::runtime_error("A LIKE scan cannot take % or _ as plain characters");
    const std::string pattern = sqlText("%" + phrase + "%");
    std::string where;
    if (scope != "-1") where = schema.questionSubjectCol + " IN (" + scope + ") AND ";
    where += "(" + schema.questionTitleCol + " LIKE " + pattern + " OR " + schema.questionTextCol +
             " LIKE " + pattern + " OR " + schema.questionAnswerCol + " LIKE " + pattern + ")";
    return "SELECT count(*) FROM " + schema.questionsTable + " WHERE " + where + ";\n" +
           "SELECT * FROM " + schema.questionsTable + " WHERE " + where +
           " ORDER BY rowid LIMIT 20;\n";
}

struct Search {
    std::string name;
    std::string phrase;
    std::int32_t scopeId = -1;
    std::string scopeIds = "-1";
    fs::path sqlFile;
    std::int32_t results = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        const fs::path large = options.path("large");
        const fs::path work = options.path("work");
        fs::create_directories(work);

        engine::Reader::Options ro;
        ro.dataFolder = large;
        ro.cacheFolder = work / "cache";
        ro.startPageFolder = work / "pages";
        ro.buildSearchIndex = false;
        {
            // The index as `zarvel-cli import` builds it, before the reader starts.
            engine::Reader once(ro);
            once.searchIndexFile().build({});
        }
        auto reader = std::make_unique<engine::Reader>(ro);
        if (reader->database().searchIndex() == nullptr)
            throw std::runtime_error("The search index is not there");
        const std::vector<page::ScopeEntry> entries = reader->activate();
        reader->showBaseContent();
        auto page = std::make_unique<browser::MemoryDocument>(
            page::LoadFromFile(reader->state().indexFile), reader->startPageAddress());
        const Schema& schema = reader->schema();

        // The scope: the top-level subject of the scope list whose subtree is nearest to
        // three thousand questions.
        std::int32_t scopeId = -1;
        std::string scopeIds;
        std::string scopeTitle;
        long scopeQuestions = 0;
        for (const page::ScopeEntry& e : entries) {
            if (e.id == "-1") continue;
            ViewerState st;
            const std::string ids =
                search::getAllChilds(reader->database(), schema, st, std::stoi(e.id));
            db::Query q(reader->database());
            q.setSql("Select count(*) as n from " + schema.questionsTable + " Where " +
                     schema.questionSubjectCol + " in (" + ids + ")");
            q.open();
            const long n = q.fieldAsInteger("n");
            if (scopeId == -1 || std::labs(n - 3000) < std::labs(scopeQuestions - 3000)) {
                scopeId = std::stoi(e.id);
                scopeIds = ids;
                scopeTitle = e.title;
                scopeQuestions = n;
            }
        }

        std::vector<Search> searches(3);
        searches[0].name = "search_3plus";
        searches[0].phrase = options.get("phrase");
        searches[1].name = "search_2char";
        searches[1].phrase = options.get("short-phrase");
        searches[2].name = "search_scoped";
        searches[2].phrase = options.get("scoped-phrase");
        searches[2].scopeId = scopeId;
        searches[2].scopeIds = scopeIds;
        for (Search& s : searches) {
            s.sqlFile = work / (s.name + ".sql");
            std::ofstream(s.sqlFile) << likeScan(schema, s.phrase, s.scopeIds);
            reader->search(*page, {s.phrase, false}, s.scopeId);
            s.results = reader->state().recordCount;
        }
        const std::string database = (large / schema.dbName).string();
        for (Search& s : searches) {
            bench::registerPair(
                s.name,
                [&reader, &page, &s] {
                    reader->search(*page, {s.phrase, false}, s.scopeId);
                },
                [&s, database] {
                    bench::runProcess({"sqlite3", "-batch", database}, s.sqlFile.string());
                });
        }

        return bench::runBenchmarks([&](const bench::Timings& t) {
            bool pass = true;
            const auto ms = [](double s) {
                return std::to_string(static_cast<int>(s * 1e3 + 0.5));
            };
            for (const Search& s : searches) {
                const bench::Timings::Pair p = t.median(s.name);
                const double ours = p.ours;
                const double theirs = p.other;
                std::string what =
                    "\"" + s.phrase + "\", " + std::to_string(s.results) + " results";
                if (s.scopeId != -1) {
                    what += " within subject " + std::to_string(s.scopeId) + " «" + scopeTitle +
                            "» (" + std::to_string(scopeQuestions) + " questions)";
                } else {
                    what += " in all subjects";
                }
                what += ": reader " + ms(ours) + " ms, sqlite3 LIKE scan " + ms(theirs) + " ms";
                if (s.name == "search_2char") {
                    pass &= bench::printFigure(s.name, ours / theirs, 1.2, false, what);
                } else {
                    pass &= bench::printFigure(s.name, theirs / ours, s.scopeId == -1 ? 20.0 : 10.0,
                                               true, what);
                }
            }
            return pass ? 0 : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-search: %s\n", e.what());
        return 2;
    }
}
