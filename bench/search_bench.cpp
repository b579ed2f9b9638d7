// Searches of a generated collection, one of each kind of phrase, each as a whole `zarvel-cli
// render --search` process (the first page of results: count, twenty rows, marking, pager), with
// the index and before it exists, against the tools a person would pick for the same rows: the
// sqlite3 shell with an FTS5 trigram index of the same three columns, and ripgrep over a plain
// export of them. All four run in turns in the same rounds. With the index the reader is held
// to the faster of the two tools, before it to ripgrep. Every side's result count is printed,
// and all must agree. The same searches inside a running reader are printed after them,
// without a goal.
//   zarvel-bench-search --cli=PATH --large=DIR --work=DIR [--rounds=N] [--suffix=S]

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "app/engine/reader.h"
#include "bench/support/bench_support.h"
#include "bench/support/peer_files.h"
#include "bench/support/phrases.h"
#include "browser/memory_document.h"
#include "page/page_files.h"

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

std::string ratio(double r) {
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", r);
    return out;
}

// The median time of a search inside the running reader.
double inProcess(engine::Reader& reader, browser::MemoryDocument& page,
                 const bench::PhraseKind& kind, std::int32_t scope) {
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        reader.search(page, {kind.phrase, kind.exact}, scope);
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return bench::median(runs);
}

// ripgrep prints nothing for no line.
long ripgrepCount(const std::string& output) {
    return output.empty() ? 0 : bench::firstNumber(output);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::Options options(argc, argv);
        bench::setUp(options);
        const std::string cli = options.get("cli");
        const fs::path large = options.path("large");
        const fs::path work = options.path("work");
        const int rounds = std::stoi(options.get("rounds", "7"));
        // The command line's cache with the index; another one without it.
        const fs::path indexed = work / "xdg-indexed";
        const fs::path bare = work / "xdg-none";
        fs::remove_all(bare);
        fs::create_directories(bare);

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
        reader->activate();
        reader->showBaseContent();
        auto page = std::make_unique<browser::MemoryDocument>(
            page::LoadFromFile(reader->state().indexFile), reader->startPageAddress());
        const Schema& schema = reader->schema();
        const fs::path database = large / schema.dbName;
        const fs::path indexFile = reader->searchIndexFile().file();

        const bench::Scope scope = bench::chooseScope(database, schema);
        const bench::PeerFiles peers = bench::preparePeers(database, schema, work / "peers", false);
        const std::vector<bench::PhraseKind> kinds = bench::phraseKinds(database, schema);

        bool pass = true;
        bool countsAgree = true;
        std::puts("Searches, whole process against whole process (medians of rounds in turns):");
        for (const bench::PhraseKind& kind : kinds) {
            const std::string scopeIds = kind.scoped ? scope.ids : "-1";
            bench::ProcessSide ours;
            ours.argv = bench::searchArguments(cli, large, kind, scope);
            ours.environment = {"XDG_CACHE_HOME=" + indexed.string()};
            ours.label = "reader";
            bench::ProcessSide scan = ours;
            scan.environment = {"XDG_CACHE_HOME=" + bare.string()};
            scan.label = "reader without index";

            const std::string text = bench::peerText(kind);
            const fs::path sql = work / (kind.name + ".sql");
            std::ofstream(sql) << bench::indexedSql(schema, text, scopeIds);
            bench::ProcessSide fts;
            fts.argv = {"sqlite3", "-batch", peers.trigram.string()};
            fts.input = sql.string();
            fts.label = "sqlite3 FTS5 trigram";
            bench::ProcessSide rg;
            rg.argv = bench::ripgrepArguments(text, scopeIds, peers.exportFile);
            rg.exitCodes = {0, 1};
            rg.label = "ripgrep";

            const bench::Turns turns(kind.name, {&ours, &scan, &fts, &rg}, rounds);
            const long counts[] = {bench::renderedResults(turns.first(0).output),
                                   bench::renderedResults(turns.first(1).output),
                                   bench::firstNumber(turns.first(2).output),
                                   ripgrepCount(turns.first(3).output)};
            bool same = counts[0] >= 0;
            for (const long c : counts) same &= c == counts[0];
            if (kind.name == "search_3plus") countsAgree = same;
            const bench::ProcessRun m[] = {turns.median(0), turns.median(1), turns.median(2),
                                           turns.median(3)};
            const std::size_t best = m[2].seconds <= m[3].seconds ? 2 : 3;
            const bench::ProcessSide* sides[] = {&ours, &scan, &fts, &rg};

            std::string what = kind.label + " \"" + kind.phrase + "\"";
            if (kind.scoped) {
                what += " within subject " + std::to_string(scope.id) + " «" + scope.title + "» (" +
                        std::to_string(scope.questions) + " questions)";
            }
            // The sides' counts and times; all four counts decide whether both lines pass.
            const auto figuresOf = [&](std::initializer_list<std::size_t> shown) {
                std::string out = what + ":";
                for (const std::size_t s : shown) {
                    out += std::string(s == *shown.begin() ? " " : "; ") + sides[s]->label + " " +
                           std::to_string(counts[s]) + " results, " + ms(m[s].seconds) +
                           " ms wall, " + ms(m[s].cpuSeconds) + " ms CPU";
                }
                return out;
            };
            std::vector<bench::Ratio> ratios = {{"wall", turns.wallRatio(0, best)}};
            std::string withIndex =
                figuresOf({0, 2, 3}) + "; against " + sides[best]->label + ", the faster";
            if (kind.cpuGoal)
                ratios.push_back({"CPU", turns.cpuRatio(0, best)});
            else
                withIndex += "; CPU ratio " + ratio(turns.cpuRatio(0, best));
            pass &= bench::printFigure(kind.name, ratios, kind.goal, withIndex, same);
            pass &= bench::printFigure(
                kind.noIndexName, {{"wall", turns.wallRatio(1, 3)}}, 1.0,
                figuresOf({1, 3}) + "; CPU ratio " + ratio(turns.cpuRatio(1, 3)), same);
        }

        // A phrase as long as a search box takes, of the collection's own words: the index
        // within twice the scan's time (it once took 700 times as long, opening the places of
        // each run of the phrase), and in a small memory.
        {
            const std::string phrase = bench::longPhrase(database, schema, 32767);
            bench::ProcessSide ours;
            ours.argv = {cli, "render", "--data", large.string(), "--search", phrase};
            ours.environment = {"XDG_CACHE_HOME=" + indexed.string()};
            ours.label = "reader";
            ours.peakMemory = true;
            bench::ProcessSide scan = ours;
            scan.environment = {"XDG_CACHE_HOME=" + bare.string()};
            scan.label = "reader without index";
            const bench::Turns turns("search_long_phrase", {&ours, &scan}, rounds);
            const long counts[] = {bench::renderedResults(turns.first(0).output),
                                   bench::renderedResults(turns.first(1).output)};
            const bool same = counts[0] >= 0 && counts[0] == counts[1];
            const bench::ProcessRun m[] = {turns.median(0), turns.median(1)};
            const std::string what =
                "a phrase of 32,767 characters (" + std::to_string(phrase.size()) +
                " bytes): reader " + std::to_string(counts[0]) + " results, " + ms(m[0].seconds) +
                " ms wall, " + std::to_string(m[0].maxResidentKb / 1024) + " MiB; without index " +
                std::to_string(counts[1]) + " results, " + ms(m[1].seconds) + " ms wall, " +
                std::to_string(m[1].maxResidentKb / 1024) + " MiB";
            pass &= bench::printFigure("search_long_phrase", {{"wall", turns.wallRatio(0, 1)}}, 2.0,
                                       what, same);
            pass &= bench::printLimit("search_long_phrase_memory",
                                      double(m[0].maxResidentKb) / 1024.0, 64, "MiB", what, same);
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

        for (const bench::PhraseKind& kind : kinds) {
            const double t = inProcess(*reader, *page, kind, kind.scoped ? scope.id : -1);
            bench::printNote(kind.name + " (in-process)",
                             "a search inside the running reader, " + ms(t) + " ms; no goal");
        }
        return pass ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-search: %s\n", e.what());
        return 2;
    }
}
