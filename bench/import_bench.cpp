// The Access import: the snapshot of an Access file, as the reader makes it, against
// mdb-schema and mdb-export -I sqlite piped into sqlite3 for the same tables, in one
// transaction. The search index, which the import builds after the snapshot, is timed beside
// it, and so is the index of the large collection.
//   zarvel-bench-import --medium=DIR --large=DIR --work=DIR

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/database.h"
#include "app/db/search_index_file.h"
#include "app/db/snapshot_cache.h"
#include "bench/support/bench_support.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

double secondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The index as the import builds it, into a cache folder of its own, so that it is built
// anew.
double indexBuild(const fs::path& database, const Schema& schema, const fs::path& cache) {
    fs::remove_all(cache);
    const db::SearchIndexFile index(database, cache, db::searchColumnsOf(schema));
    const double s = secondsOf([&] { index.build({}); });
    fs::remove_all(cache);
    return s;
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        const fs::path work = options.path("work");
        const fs::path medium = options.path("medium");
        const fs::path large = options.path("large");
        fs::create_directories(work);

        const Schema schema = readSchema(IniFile::load(medium / "settings.ini"));
        const fs::path access = medium / schema.dbName;
        const db::Database::Options dbOptions = db::optionsFor(schema, work / "import-cache", {});
        const fs::path snapshots = work / "import-cache";
        const fs::path copy = work / "mdbtools.sqlite";
        const std::string pipeline =
            "(mdb-schema " + shellQuoted(access.string()) + " sqlite; echo 'BEGIN;'; " +
            "mdb-export -I sqlite " + shellQuoted(access.string()) + " " +
            shellQuoted(schema.subjectsTable) + "; mdb-export -I sqlite " +
            shellQuoted(access.string()) + " " + shellQuoted(schema.questionsTable) +
            "; echo 'COMMIT;') | sqlite3 " + shellQuoted(copy.string());

        bench::registerPair(
            "import",
            [&] {
                fs::remove_all(snapshots);
                db::accessSnapshot(access, snapshots, dbOptions.indexes, {});
            },
            [&] {
                fs::remove(copy);
                bench::runProcess({"sh", "-c", pipeline});
            },
            1.0, 3);

        return bench::runBenchmarks([&](const bench::Timings& t) {
            const bench::Timings::Pair p = t.median("import");
            const db::Snapshot snapshot =
                db::accessSnapshot(access, snapshots, dbOptions.indexes, {});
            const double mediumIndex = indexBuild(snapshot.file, schema, work / "index-cache");
            const Schema largeSchema = readSchema(IniFile::load(large / "settings.ini"));
            const double largeIndex =
                indexBuild(large / largeSchema.dbName, largeSchema, work / "index-cache");
            char what[512];
            std::snprintf(what, sizeof what,
                          "%s: snapshot %.2f s against mdb-schema + mdb-export | sqlite3 %.2f s; "
                          "the search index after it %.1f s, that of the 100,000 questions %.1f s",
                          access.filename().c_str(), p.ours, p.other, mediumIndex, largeIndex);
            return bench::printFigure("import", p.ours / p.other, 1.0, false, what) ? 0 : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-import: %s\n", e.what());
        return 2;
    }
}
