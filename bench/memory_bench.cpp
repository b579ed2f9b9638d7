// Peak resident memory of `zarvel-cli render` of a subject page: on the large collection (the
// subject with the most questions) against the same on the sample.
//   zarvel-bench-memory --cli=PATH --large=DIR --sample=DIR --work=DIR

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/sqlite_handle.h"
#include "bench/support/bench_support.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

// The subject that holds the most questions.
std::string biggestSubject(const fs::path& data) {
    const Schema s = readSchema(IniFile::load(data / "settings.ini"));
    fs::path file = data / s.dbName;
    if (file.extension() != ".sqlite" && file.extension() != ".db")
        throw std::runtime_error("Not a SQLite collection: " + file.string());
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
    db::Statement stmt =
        db::prepare(db.get(), "SELECT " + s.questionSubjectCol + " FROM " + s.questionsTable +
                                  " GROUP BY 1 ORDER BY " + "count(*) DESC LIMIT 1");
    db::check(sqlite3_step(stmt.get()), db.get(), "Cannot find a subject");
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
}

long median(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        const fs::path work = options.path("work");
        fs::create_directories(work / "runtime");
        const std::vector<std::string> env = {"XDG_CACHE_HOME=" + (work / "cache").string(),
                                              "XDG_RUNTIME_DIR=" + (work / "runtime").string()};
        const std::string cli = options.get("cli");
        const fs::path large = options.path("large");
        const fs::path sample = options.path("sample");
        const std::string largePage = "?id=" + biggestSubject(large);
        const std::string samplePage = "?id=17";
        std::vector<long> largeKb;
        std::vector<long> sampleKb;
        const auto render = [&](const fs::path& data, const std::string& page) {
            return bench::runProcess({cli, "render", "--data", data.string(), page}, {}, env);
        };
        // The first runs make what a first start makes: the sample's snapshot, the menu pages.
        render(large, largePage);
        render(sample, samplePage);

        bench::registerPair(
            "memory", [&] { largeKb.push_back(render(large, largePage).maxResidentKb); },
            [&] { sampleKb.push_back(render(sample, samplePage).maxResidentKb); }, 0.5, 3);

        return bench::runBenchmarks([&](const bench::Timings& t) {
            const bench::Timings::Pair p = t.median("memory");
            const long ours = median(largeKb);
            const long theirs = median(sampleKb);
            char what[512];
            std::snprintf(what, sizeof what,
                          "render %s of the 100,000 questions: %ld KB, %.0f ms; render %s of "
                          "the sample: %ld KB, %.0f ms",
                          largePage.c_str(), ours, p.ours * 1e3, samplePage.c_str(), theirs,
                          p.other * 1e3);
            return bench::printFigure("memory", double(ours) / double(theirs), 1.5, false, what)
                       ? 0
                       : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-memory: %s\n", e.what());
        return 2;
    }
}
