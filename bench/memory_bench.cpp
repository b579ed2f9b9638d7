// Peak resident memory of `zarvel-cli render` of a subject page: on the large collection (the
// subject with the most questions) against the same on the sample. And of `zarvel-cli render
// --search` on the large collection, with the index, without it and for two characters,
// against the sqlite3 shell running the same search (the FTS5 trigram copy for the first, a
// scan of the database for the others). And the peak of a search of every kind of phrase, with
// the index and without it, held to a limit of its own. This program stays small itself: a
// child started with posix_spawn starts from its parent's peak.
//   zarvel-bench-memory --cli=PATH --large=DIR --sample=DIR --work=DIR [--suffix=S]

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "bench/support/bench_support.h"
#include "bench/support/peer_files.h"
#include "bench/support/phrases.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const bench::Options options(argc, argv);
        bench::setUp(options);
        const fs::path work = options.path("work");
        const std::vector<std::string> env = {"XDG_CACHE_HOME=" + (work / "cache").string()};
        const std::string cli = options.get("cli");
        const fs::path large = options.path("large");
        const fs::path sample = options.path("sample");
        const std::string largePage = "?id=" + zarvel::bench::biggestSubject(large);
        const std::string samplePage = "?id=17";
        std::vector<long> largeKb;
        std::vector<long> sampleKb;
        const auto render = [&](const fs::path& data, const std::string& page) {
            return bench::runSide({.argv = {cli, "render", "--data", data.string(), page},
                                   .environment = env,
                                   .peakMemory = true});
        };
        // The first runs make what a first start makes: the sample's snapshot, the menu pages.
        render(large, largePage);
        render(sample, samplePage);

        bench::registerPair(
            "memory", [&] { largeKb.push_back(render(large, largePage).maxResidentKb); },
            [&] { sampleKb.push_back(render(sample, samplePage).maxResidentKb); }, 0.5, 3);

        // The searches, each against the sqlite3 shell.
        const Schema schema = readSchema(IniFile::load(large / "settings.ini"));
        const fs::path database = large / schema.dbName;
        const bench::PeerFiles peers = bench::preparePeers(database, schema, work / "peers", false);
        const auto cacheEnv = [&](const fs::path& cache) {
            return std::vector<std::string>{"XDG_CACHE_HOME=" + cache.string()};
        };
        const fs::path indexed = work / "xdg-indexed";
        const fs::path bare = work / "xdg-none";
        fs::remove_all(bare);
        fs::create_directories(bare);
        bench::importWithIndex(cli, large, cacheEnv(indexed));
        struct Search {
            std::string label;
            std::string phrase;
            bool index;
        };
        const std::vector<bench::PhraseKind> kinds = bench::phraseKinds(database, schema);
        const auto phraseOf = [&](std::string_view line) {
            for (const bench::PhraseKind& k : kinds)
                if (k.name == line) return k.phrase;
            throw std::logic_error("No phrase for " + std::string(line));
        };
        const std::string common = phraseOf("search_3plus");
        const std::string twoLetters = phraseOf("search_2char");
        const std::vector<Search> searches = {
            {"index", common, true}, {"no index", common, false}, {"2 chars", twoLetters, false}};
        std::vector<bench::Ratio> ratios;
        std::string searched;
        bool same = true;
        for (const Search& s : searches) {
            const bench::ProcessSide ours{
                .argv = {cli, "render", "--data", large.string(), "--search", s.phrase},
                .environment = cacheEnv(s.index ? indexed : bare),
                .peakMemory = true};
            const fs::path sql = work / ("memory-" + std::to_string(ratios.size()) + ".sql");
            std::ofstream(sql) << (s.index ? bench::indexedSql(schema, s.phrase, "-1")
                                           : bench::scanSql(schema, s.phrase));
            const bench::ProcessSide other{
                .argv = {"sqlite3", "-batch", (s.index ? peers.trigram : database).string()},
                .input = sql.string(),
                .peakMemory = true};
            const bench::ProcessComparison c =
                bench::compareProcesses("memory_search " + s.label, ours, other, 3);
            const long oursCount = bench::renderedResults(c.ours.output);
            const long otherCount = bench::firstNumber(c.other.output);
            same &= oursCount >= 0 && oursCount == otherCount;
            ratios.push_back({s.label, c.memoryRatio});
            char one[256];
            std::snprintf(
                one, sizeof one, "%s\"%s\"%s: %ld results, %ld KB against %ld results, %ld KB",
                searched.empty() ? "" : "; ", s.phrase.c_str(), s.index ? "" : " without the index",
                oursCount, c.ours.maxResidentKb, otherCount, c.other.maxResidentKb);
            searched += one;
        }
        bool searchPass = bench::printFigure("memory_search", ratios, 4.0, searched, same);

        // Every kind, with the index and without it: the largest peak against the limit.
        const bench::Scope scope = bench::chooseScope(database, schema);
        long peakKb = 0;
        std::string peaks;
        for (const bench::PhraseKind& kind : kinds) {
            const std::vector<std::string> args = bench::searchArguments(cli, large, kind, scope);
            long kb[2] = {0, 0};
            for (const bool index : {true, false}) {
                kb[index ? 0 : 1] = bench::runSide({.argv = args,
                                                    .environment = cacheEnv(index ? indexed : bare),
                                                    .peakMemory = true})
                                        .maxResidentKb;
            }
            peakKb = std::max({peakKb, kb[0], kb[1]});
            char one[160];
            std::snprintf(one, sizeof one, "%s%s %ld / %ld KB", peaks.empty() ? "" : ", ",
                          kind.label.c_str(), kb[0], kb[1]);
            peaks += one;
        }
        searchPass &= bench::printLimit(
            "memory_search_peak", double(peakKb) / 1024.0, 64, "MiB",
            "the largest peak of zarvel-cli render --search; with the index / without it: " +
                peaks);

        return bench::runBenchmarks([&](const bench::Timings& t) {
            const bench::Timings::Pair p = t.median("memory");
            const long ours = zarvel::bench::median(largeKb);
            const long theirs = zarvel::bench::median(sampleKb);
            char what[512];
            std::snprintf(what, sizeof what,
                          "render %s of the generated collection: %ld KB, %.0f ms; render %s of "
                          "the sample: %ld KB, %.0f ms",
                          largePage.c_str(), ours, p.ours * 1e3, samplePage.c_str(), theirs,
                          p.other * 1e3);
            const bool pass =
                bench::printFigure("memory", double(ours) / double(theirs), 1.5, false, what);
            return pass && searchPass ? 0 : 1;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-memory: %s\n", e.what());
        return 2;
    }
}
