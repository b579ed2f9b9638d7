// The Access import: `zarvel-cli import` as a whole (the snapshot of the Access file and the
// search index, what a user waits for) against mdb-schema and mdb-export -I sqlite piped into
// sqlite3 for the same tables in one transaction, followed by an FTS5 trigram index of the
// three searched columns built by sqlite3. Both sides' question counts are printed. The
// snapshot alone inside this process, and the index of the large collection, are printed
// beside it. And the import of the large generated collection, a SQLite file (the index alone),
// against a copy of the file and the same FTS5 build; the peak memory of every import, held to
// a limit.
//   zarvel-bench-import --cli=PATH --work=DIR [--medium=DIR] [--large=DIR] [--wall-goal=R]
//                       [--rounds=N] [--suffix=S]
// --wall-goal: the SQLite import's goal, which holds at a million questions; without it that
// line has none. --rounds: of the SQLite import, 3 by default; below 3 without the untimed
// first run of each side.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/database.h"
#include "app/db/search_index/search_index_file.h"
#include "app/db/snapshot_cache.h"
#include "app/db/sqlite_handle.h"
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

constexpr double kMemoryLimitMb = 512;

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

long questionsIn(const fs::path& file, const std::string& table) {
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
    db::Statement stmt = db::prepare(db.get(), "SELECT count(*) FROM " + db::quotedName(table));
    db::check(sqlite3_step(stmt.get()), db.get(), "count");
    return static_cast<long>(sqlite3_column_int64(stmt.get(), 0));
}

// The one SQLite file in a folder tree: the snapshot that the import made.
fs::path onlySqliteIn(const fs::path& folder) {
    fs::path found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() == ".sqlite" && e.path().parent_path().filename() == "snapshots")
            found = e.path();
    }
    if (found.empty()) throw std::runtime_error("No snapshot in " + folder.string());
    return found;
}

// The Access file's two tables into a SQLite file by mdbtools and the sqlite3 shell, in one
// transaction.
std::string mdbtoolsPipeline(const fs::path& access, const Schema& schema, const fs::path& copy) {
    return "(mdb-schema " + shellQuoted(access.string()) + " sqlite; echo 'BEGIN;'; " +
           "mdb-export -I sqlite " + shellQuoted(access.string()) + " " +
           shellQuoted(schema.subjectsTable) + "; mdb-export -I sqlite " +
           shellQuoted(access.string()) + " " + shellQuoted(schema.questionsTable) +
           "; echo 'COMMIT;') | sqlite3 " + shellQuoted(copy.string());
}

// The FTS5 trigram index of the three searched columns, as the sqlite3 shell builds it.
std::string trigramSql(const Schema& schema) {
    return "CREATE VIRTUAL TABLE peer_fts USING fts5(title, question, answer, content=" +
           db::quotedName(schema.questionsTable) +
           ", content_rowid='rowid', tokenize='trigram'); INSERT INTO peer_fts (rowid, title, "
           "question, answer) SELECT rowid, " +
           db::quotedName(schema.questionTitleCol) + ", " + db::quotedName(schema.questionTextCol) +
           ", " + db::quotedName(schema.questionAnswerCol) + " FROM " +
           db::quotedName(schema.questionsTable) + ";";
}

// The questions that `zarvel-cli import` said it read ("questions\tN").
long importedQuestions(const std::string& output, const std::string& table) {
    const std::string label = table + "\t";
    const std::size_t at = output.find(label);
    return at == std::string::npos ? -1 : std::atol(output.c_str() + at + label.size());
}

double mb(long kb) {
    return double(kb) * 1024.0 / 1e6;
}

struct Peak {
    std::string what;
    long kb = 0;
};

// The Access collection's import, whole and its snapshot alone; its peak memory into `peaks`.
bool accessImport(const bench::Options& options, const fs::path& medium, std::vector<Peak>& peaks) {
    const fs::path work = options.path("work");
    const Schema schema = readSchema(IniFile::load(medium / "settings.ini"));
    const fs::path access = medium / schema.dbName;
    const fs::path copy = work / "mdbtools.sqlite";
    const std::string peer = mdbtoolsPipeline(access, schema, copy) + " && sqlite3 " +
                             shellQuoted(copy.string()) + " " + shellQuoted(trigramSql(schema));

    // The whole import, process against process.
    const fs::path xdg = work / "import-xdg";
    const bench::ProcessComparison whole = bench::compareProcesses(
        "import",
        {.argv = {options.get("cli"), "import", "--data", medium.string()},
         .environment = {"XDG_CACHE_HOME=" + xdg.string()},
         .before = [&] { fs::remove_all(xdg); },
         .peakMemory = true},
        {.argv = {"sh", "-c", peer}, .before = [&] { fs::remove(copy); }}, 3);
    bench::requireIndex(options.get("cli"), medium, {"XDG_CACHE_HOME=" + xdg.string()});
    const long oursCount = questionsIn(onlySqliteIn(xdg), schema.questionsTable);
    const long otherCount = questionsIn(copy, schema.questionsTable);
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: zarvel-cli import (snapshot and index) %ld questions, %.2f s wall, "
                  "%.2f s CPU; mdb-schema + mdb-export | sqlite3, then an FTS5 trigram "
                  "index, %ld questions, %.2f s wall, %.2f s CPU",
                  access.filename().c_str(), oursCount, whole.ours.seconds, whole.ours.cpuSeconds,
                  otherCount, whole.other.seconds, whole.other.cpuSeconds);
    peaks.push_back({access.filename().string() + " (" + std::to_string(oursCount) + " questions)",
                     whole.ours.maxResidentKb});
    fs::remove(copy);
    return bench::printFigure("import", {{"wall", whole.wallRatio}, {"CPU", whole.cpuRatio}}, 1.0,
                              line, oursCount == otherCount && oursCount > 0);
}

// The generated SQLite collection's import (its index), against a copy and an FTS5 build.
bool sqliteImport(const bench::Options& options, const fs::path& large, std::vector<Peak>& peaks) {
    const fs::path work = options.path("work");
    const Schema schema = readSchema(IniFile::load(large / "settings.ini"));
    const fs::path database = large / schema.dbName;
    const fs::path copy = work / "import-copy.sqlite";
    const fs::path xdg = work / "import-sqlite-xdg";
    const int rounds = std::stoi(options.get("rounds", "3"));
    const bench::ProcessSide ours{.argv = {options.get("cli"), "import", "--data", large.string()},
                                  .environment = {"XDG_CACHE_HOME=" + xdg.string()},
                                  .before = [&] { fs::remove_all(xdg); },
                                  .peakMemory = true,
                                  .label = "zarvel-cli import"};
    const bench::ProcessSide other{
        .argv = {"sh", "-c",
                 "cp " + shellQuoted(database.string()) + " " + shellQuoted(copy.string()) +
                     " && sqlite3 " + shellQuoted(copy.string()) + " " +
                     shellQuoted(trigramSql(schema))},
        .before = [&] { fs::remove(copy); },
        .peakMemory = true,
        .label = "cp + sqlite3 FTS5 trigram"};
    const bench::Turns turns("import_sqlite", {&ours, &other}, rounds, rounds >= 3);
    const bench::ProcessRun a = turns.median(0);
    const bench::ProcessRun b = turns.median(1);
    const long oursCount = importedQuestions(a.output, schema.questionsTable);
    const long otherCount = questionsIn(copy, schema.questionsTable);
    bench::requireIndex(options.get("cli"), large, {"XDG_CACHE_HOME=" + xdg.string()});
    fs::remove(copy);
    fs::remove_all(xdg);
    char what[512];
    std::snprintf(what, sizeof what,
                  "%s: zarvel-cli import (the index) %ld questions, %.1f s wall, %.1f s CPU "
                  "(%.2f ms CPU a thousand questions), peak %.0f MB; a copy of the file and an "
                  "FTS5 trigram build by sqlite3, %ld questions, %.1f s wall, %.1f s CPU, peak "
                  "%.0f MB; CPU ratio %.2f; medians of %d",
                  database.filename().c_str(), oursCount, a.seconds, a.cpuSeconds,
                  a.cpuSeconds * 1e6 / double(std::max(oursCount, 1L)), mb(a.maxResidentKb),
                  otherCount, b.seconds, b.cpuSeconds, mb(b.maxResidentKb), turns.cpuRatio(0, 1),
                  rounds);
    peaks.push_back(
        {database.filename().string() + " (" + std::to_string(oursCount) + " questions)",
         a.maxResidentKb});
    const bool same = oursCount == otherCount && oursCount > 0;
    const std::string goal = options.get("wall-goal", "");
    if (goal.empty()) {
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "ratio %.2f wall; ", turns.wallRatio(0, 1));
        bench::printNote("import_sqlite", ratio + std::string(what) + "; no goal at this size" +
                                              (same ? "" : "; the counts differ: FAIL"));
        return same;
    }
    return bench::printFigure("import_sqlite", {{"wall", turns.wallRatio(0, 1)}}, std::stod(goal),
                              what, same);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        bench::setUp(options);
        const fs::path work = options.path("work");
        const std::string medium = options.get("medium", "");
        const std::string large = options.get("large", "");
        fs::create_directories(work);

        bool pass = true;
        std::vector<Peak> peaks;
        if (!medium.empty()) pass &= accessImport(options, medium, peaks);
        if (!large.empty()) pass &= sqliteImport(options, large, peaks);
        long peakKb = 0;
        std::string measured;
        for (const Peak& p : peaks) {
            peakKb = std::max(peakKb, p.kb);
            char one[256];
            std::snprintf(one, sizeof one, "%s%s %.0f MB", measured.empty() ? "" : ", ",
                          p.what.c_str(), mb(p.kb));
            measured += one;
        }
        if (!peaks.empty()) {
            pass &= bench::printLimit("import_memory", mb(peakKb), kMemoryLimitMb, "MB",
                                      "the peak resident memory of zarvel-cli import: " + measured);
        }
        if (medium.empty()) return pass ? 0 : 1;

        const Schema schema = readSchema(IniFile::load(fs::path(medium) / "settings.ini"));
        const fs::path access = fs::path(medium) / schema.dbName;
        const db::Database::Options dbOptions = db::optionsFor(schema, work / "import-cache", {});
        const fs::path snapshots = work / "import-cache";
        const fs::path copy = work / "mdbtools.sqlite";
        const std::string pipeline = mdbtoolsPipeline(access, schema, copy);
        bench::registerPair(
            "import_snapshot",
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
            const bench::Timings::Pair p = t.median("import_snapshot");
            const db::Snapshot snapshot =
                db::accessSnapshot(access, snapshots, dbOptions.indexes, {});
            const double mediumIndex = indexBuild(snapshot.file, schema, work / "index-cache");
            std::string largeIndex;
            if (!large.empty()) {
                const Schema largeSchema =
                    readSchema(IniFile::load(fs::path(large) / "settings.ini"));
                char one[96];
                std::snprintf(one, sizeof one, ", that of the generated collection %.1f s",
                              indexBuild(fs::path(large) / largeSchema.dbName, largeSchema,
                                         work / "index-cache"));
                largeIndex = one;
            }
            fs::remove(copy);
            char what[768];
            std::snprintf(what, sizeof what,
                          "%s: the snapshot alone in this process %.2f s against mdb-schema + "
                          "mdb-export | sqlite3 %.2f s (ratio %.2f); the search index after it "
                          "%.1f s%s; no goal",
                          access.filename().c_str(), p.ours, p.other, p.ours / p.other, mediumIndex,
                          largeIndex.c_str());
            bench::printNote("import (in-process)", what);
            return pass ? 0 : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-import: %s\n", e.what());
        return 2;
    }
}
