// Searches of the large collection, each as a whole `zarvel-cli render --search` process (the
// first page of results: count, twenty rows, marking, pager), against the tool a person would
// pick for the same rows: the sqlite3 shell with an FTS5 trigram index of the same three
// columns for phrases of three characters or more, ripgrep over a plain export of them for
// the scans. Both sides' result counts are printed, and must agree. The same searches inside
// a running reader are printed beside them, without a goal.
//   zarvel-bench-search --cli=PATH --large=DIR --work=DIR --phrase=P --short-phrase=P
//                       --scoped-phrase=P --words-phrase=P

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

#include "app/db/query.h"
#include "app/engine/reader.h"
#include "bench/support/bench_support.h"
#include "bench/support/peer_files.h"
#include "browser/memory_document.h"
#include "page/page_files.h"
#include "search/subtree.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

std::string ms(double s) {
    char out[32];
    std::snprintf(out, sizeof out, "%.1f", s * 1e3);
    return out;
}

std::string mb(std::uintmax_t bytes) {
    char out[32];
    std::snprintf(out, sizeof out, "%.0f MB", double(bytes) / 1e6);
    return out;
}

// The median time of a search inside the running reader.
double inProcess(engine::Reader& reader, browser::MemoryDocument& page, const std::string& phrase,
                 std::int32_t scope) {
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        reader.search(page, {phrase, false}, scope);
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::Options options(argc, argv);
        const std::string cli = options.get("cli");
        const fs::path large = options.path("large");
        const fs::path work = options.path("work");
        fs::create_directories(work / "runtime");
        fs::permissions(work / "runtime", fs::perms::owner_all);
        // The command line's cache with the index; another one without it.
        const fs::path indexed = work / "xdg-indexed";
        const fs::path bare = work / "xdg-none";
        fs::remove_all(bare);
        fs::create_directories(bare);
        const auto envOf = [&](const fs::path& cache) {
            return std::vector<std::string>{"XDG_CACHE_HOME=" + cache.string(),
                                            "XDG_RUNTIME_DIR=" + (work / "runtime").string()};
        };

        engine::Reader::Options ro;
        ro.dataFolder = large;
        ro.cacheFolder = indexed / "zarvel";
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
        const fs::path database = large / schema.dbName;
        const fs::path indexFile = reader->searchIndexFile().file();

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

        const bench::PeerFiles peers = bench::preparePeers(database, schema, work / "peers", false);

        struct Search {
            std::string name;
            std::string phrase;
            std::int32_t scope = -1;
            bool index = true;     // the reader has its index
            bool ripgrep = false;  // the other side: ripgrep, else the sqlite3 shell's FTS5
            double goal = 0.5;
            bool cpuGoal = true;  // CPU held to the goal too
            bool noted = false;   // printed without a goal
        };
        const std::vector<Search> searches = {
            {"search_3plus", options.get("phrase"), -1, true, false, 0.5, true},
            {"search_scoped", options.get("scoped-phrase"), scopeId, true, false, 0.5, true},
            {"search_2char", options.get("short-phrase"), -1, true, true, 1.0, false},
            {"search_noindex", options.get("phrase"), -1, false, true, 1.0, false},
            // Several words: the word lists do not count them, the trigrams' rows are tested.
            {"search_words", options.get("words-phrase"), -1, true, false, 0.5, true, true},
        };

        bool pass = true;
        bool countsAgree = true;
        std::puts("Searches, whole process against whole process (medians of rounds in turns):");
        for (const Search& s : searches) {
            bench::ProcessSide ours;
            ours.argv = {cli, "render", "--data", large.string(), "--search", s.phrase};
            if (s.scope != -1) {
                ours.argv.push_back("--scope");
                ours.argv.push_back(std::to_string(s.scope));
            }
            ours.environment = envOf(s.index ? indexed : bare);
            bench::ProcessSide other;
            std::string otherName;
            if (s.ripgrep) {
                other.argv = {"rg",
                              "--no-config",
                              "--count",
                              "-e",
                              bench::ripgrepPatternOf(s.phrase),
                              peers.exportFile.string()};
                otherName = "ripgrep";
            } else {
                const fs::path sql = work / (s.name + ".sql");
                std::ofstream(sql)
                    << bench::indexedSql(schema, s.phrase, s.scope == -1 ? "-1" : scopeIds);
                other.argv = {"sqlite3", "-batch", peers.trigram.string()};
                other.input = sql.string();
                otherName = "sqlite3 FTS5 trigram";
            }
            const bench::ProcessComparison c = bench::compareProcesses(s.name, ours, other);
            const long oursCount = bench::renderedResults(c.ours.output);
            const long otherCount = bench::firstNumber(c.other.output);
            const bool same = oursCount >= 0 && oursCount == otherCount;
            if (s.name == "search_3plus") countsAgree = same;
            std::string what = "\"" + s.phrase + "\"";
            if (s.scope != -1) {
                what += " within subject " + std::to_string(s.scope) + " «" + scopeTitle + "» (" +
                        std::to_string(scopeQuestions) + " questions)";
            }
            what += s.index ? "" : ", no index yet";
            what += ": reader " + std::to_string(oursCount) + " results, " + ms(c.ours.seconds) +
                    " ms wall, " + ms(c.ours.cpuSeconds) + " ms CPU; " + otherName + " " +
                    std::to_string(otherCount) + " results, " + ms(c.other.seconds) + " ms wall, " +
                    ms(c.other.cpuSeconds) + " ms CPU";
            if (s.noted) {
                char ratio[64];
                std::snprintf(ratio, sizeof ratio, "ratio %.2f wall, %.2f CPU; ", c.wallRatio,
                              c.cpuRatio);
                bench::printNote(
                    s.name, ratio + what + "; no goal" + (same ? "" : "; the counts differ: FAIL"));
                pass &= same;
                continue;
            }
            std::vector<bench::Ratio> ratios = {{"wall", c.wallRatio}};
            if (s.cpuGoal) {
                ratios.push_back({"CPU", c.cpuRatio});
            } else {
                char cpu[48];
                std::snprintf(cpu, sizeof cpu, "; CPU ratio %.2f", c.cpuRatio);
                what += cpu;
            }
            pass &= bench::printFigure(s.name, ratios, s.goal, what, same);
        }

        // The index's size, against the database's; it must find every row the scan finds,
        // which the counts above show.
        const std::uintmax_t indexBytes = fs::file_size(indexFile);
        const std::uintmax_t dbBytes = fs::file_size(database);
        pass &= bench::printFigure(
            "index_size", {{"", double(indexBytes) / double(dbBytes)}}, 1.0,
            "index " + mb(indexBytes) + " against the database's " + mb(dbBytes) +
                "; for reference FTS5 trigram (the peer above) " + mb(peers.trigramIndexBytes) +
                ", FTS5 unicode61 word index (words only, no substrings) " +
                mb(peers.wordIndexBytes) + (countsAgree ? "" : "; the index misses results"),
            countsAgree);

        for (const Search& s : searches) {
            if (!s.index || s.noted) continue;
            const double t = inProcess(*reader, *page, s.phrase, s.scope);
            bench::printNote(s.name + " (in-process)",
                             "a search inside the running reader, " + ms(t) + " ms; no goal");
        }
        return pass ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-search: %s\n", e.what());
        return 2;
    }
}
