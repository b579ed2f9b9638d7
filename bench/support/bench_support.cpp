#include "bench/support/bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include <sqlite3.h>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::bench {

namespace {

std::string lineSuffix;

// "search_rare@1M", "search_rare@1M (in-process)".
std::string lineName(std::string_view name) {
    const std::size_t aside = std::min(name.find(" ("), name.size());
    return std::string(name.substr(0, aside)) + lineSuffix + std::string(name.substr(aside));
}

}  // namespace

Options::Options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (arg.substr(0, 2) != "--" || eq == std::string_view::npos)
            throw std::runtime_error("Unknown argument " + std::string(arg));
        values_[std::string(arg.substr(2, eq - 2))] = std::string(arg.substr(eq + 1));
    }
}

std::string Options::get(std::string_view name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) throw std::runtime_error("Missing --" + std::string(name) + "=...");
    return it->second;
}

std::string Options::get(std::string_view name, std::string_view fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::string(fallback) : it->second;
}

void setUp(const Options& options) {
    useOwnFolders(options.path("work") / "own");
    lineSuffix = options.get("suffix", "");
}

void Timings::add(const std::string& benchmark, Pair pair) {
    runs_[benchmark].push_back(pair);
}

Timings::Pair Timings::median(std::string_view benchmark) const {
    const auto it = runs_.find(benchmark);
    if (it == runs_.end() || it->second.empty())
        throw std::runtime_error("No timing for " + std::string(benchmark));
    std::vector<Pair> v = it->second;
    std::sort(v.begin(), v.end(),
              [](const Pair& a, const Pair& b) { return a.ours / a.other < b.ours / b.other; });
    return v[v.size() / 2];
}

void registerPair(const std::string& name, std::function<void()> ours, std::function<void()> other,
                  double minSeconds, int repetitions) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [ours, other](benchmark::State& state) {
                                     using clock = std::chrono::steady_clock;
                                     std::chrono::duration<double> oursTime{0};
                                     std::chrono::duration<double> otherTime{0};
                                     bool oursFirst = true;
                                     for (auto _ : state) {
                                         const auto t0 = clock::now();
                                         (oursFirst ? ours : other)();
                                         const auto t1 = clock::now();
                                         (oursFirst ? other : ours)();
                                         const auto t2 = clock::now();
                                         (oursFirst ? oursTime : otherTime) += t1 - t0;
                                         (oursFirst ? otherTime : oursTime) += t2 - t1;
                                         oursFirst = !oursFirst;
                                     }
                                     state.counters["ours_s"] = benchmark::Counter(
                                         oursTime.count(), benchmark::Counter::kAvgIterations);
                                     state.counters["other_s"] = benchmark::Counter(
                                         otherTime.count(), benchmark::Counter::kAvgIterations);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(minSeconds)
        ->Repetitions(repetitions);
}

bool printFigure(std::string_view name, double ratio, double goal, bool atLeast,
                 std::string_view compared) {
    const bool pass = atLeast ? ratio >= goal : ratio <= goal;
    std::printf("%s: ratio %.2f (goal %s %g) %s  [%.*s]\n", lineName(name).c_str(), ratio,
                atLeast ? ">=" : "<=", goal, pass ? "PASS" : "FAIL",
                static_cast<int>(compared.size()), compared.data());
    std::fflush(stdout);
    return pass;
}

bool printFigure(std::string_view name, const std::vector<Ratio>& ratios, double goal,
                 std::string_view compared, bool countsMatch) {
    bool pass = countsMatch;
    std::string figures;
    for (const Ratio& r : ratios) {
        pass &= r.value <= goal;
        char one[64];
        std::snprintf(one, sizeof one, "%s%.2f %s", figures.empty() ? "" : ", ", r.value,
                      r.label.c_str());
        figures += one;
    }
    std::printf("%s: ratio %s (goal <= %g)%s %s  [%.*s]\n", lineName(name).c_str(), figures.c_str(),
                goal, countsMatch ? "" : " RESULTS DIFFER", pass ? "PASS" : "FAIL",
                static_cast<int>(compared.size()), compared.data());
    std::fflush(stdout);
    return pass;
}

bool printLimit(std::string_view name, double value, double limit, std::string_view unit,
                std::string_view compared, bool countsMatch) {
    const bool pass = countsMatch && value <= limit;
    std::printf("%s: %.2f %s (goal <= %g %s)%s %s  [%.*s]\n", lineName(name).c_str(), value,
                std::string(unit).c_str(), limit, std::string(unit).c_str(),
                countsMatch ? "" : " RESULTS DIFFER", pass ? "PASS" : "FAIL",
                static_cast<int>(compared.size()), compared.data());
    std::fflush(stdout);
    return pass;
}

void printNote(std::string_view name, std::string_view text) {
    std::printf("%s: %.*s\n", lineName(name).c_str(), static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

namespace {

// The usual table, on standard error; the timings kept by name for the figures.
class Collector : public benchmark::ConsoleReporter {
public:
    explicit Collector(Timings& timings) : timings_(timings) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const auto ours = run.counters.find("ours_s");
            const auto other = run.counters.find("other_s");
            if (ours == run.counters.end() || other == run.counters.end()) continue;
            timings_.add(run.run_name.function_name, {ours->second.value, other->second.value});
        }
    }

private:
    Timings& timings_;
};

}  // namespace

int runBenchmarks(const std::function<int(const Timings&)>& figures) {
    Timings timings;
    Collector collector(timings);
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return figures(timings);
}

std::filesystem::path readerStartPage(const std::filesystem::path& runtime) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime)) {
        if (entry.path().filename() == "mTemp.html") return entry.path();
    }
    throw std::runtime_error("The reader wrote no start page under " + runtime.string());
}

void requireIndex(const std::string& cli, const std::filesystem::path& data,
                  const std::vector<std::string>& environment) {
    const std::string info =
        runProcess({cli, "info", "--data", data.string()}, {}, environment, true).output;
    const std::size_t line = info.find("search index: ");
    const std::size_t end = info.find('\n', line);
    if (line == std::string::npos ||
        info.substr(line, end - line).find(", current)") == std::string::npos)
        throw std::runtime_error("No current search index of " + data.string() + ": " +
                                 info.substr(line == std::string::npos ? 0 : line));
}

void importWithIndex(const std::string& cli, const std::filesystem::path& data,
                     const std::vector<std::string>& environment) {
    runProcess({cli, "import", "--data", data.string()}, {}, environment);
    requireIndex(cli, data, environment);
}

std::string biggestSubject(const std::filesystem::path& data) {
    const Schema s = readSchema(IniFile::load(data / "settings.ini"));
    const std::filesystem::path file = data / s.dbName;
    if (file.extension() != ".sqlite" && file.extension() != ".db")
        throw std::runtime_error("Not a SQLite collection: " + file.string());
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
    db::Statement stmt = db::prepare(db.get(), "SELECT " + db::quotedName(s.questionSubjectCol) +
                                                   " FROM " + db::quotedName(s.questionsTable) +
                                                   " GROUP BY 1 ORDER BY count(*) DESC LIMIT 1");
    db::check(sqlite3_step(stmt.get()), db.get(), "Cannot find a subject");
    return std::string(db::columnText(stmt.get(), 0));
}

}  // namespace zarvel::bench
