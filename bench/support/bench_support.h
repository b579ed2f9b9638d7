#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/process.h"

// What the benchmark programs share besides running other programs (process.h): options after
// Google Benchmark's own, and the figures each program prints from the timings of one run.
namespace zarvel::bench {

// The start page that the reader wrote for its collection under `runtime`, its runtime folder.
std::filesystem::path readerStartPage(const std::filesystem::path& runtime);

// The id of the subject that holds the most questions in the SQLite collection of `data`.
std::string biggestSubject(const std::filesystem::path& data);

// Fails unless the search index of `data` is current in the cache that `environment` names,
// as `zarvel-cli info` says: `zarvel-cli import` goes on without the index when it cannot build
// it, and a figure of the index would then measure the scan.
void requireIndex(const std::string& cli, const std::filesystem::path& data,
                  const std::vector<std::string>& environment);

// `zarvel-cli import` of `data` into that cache, then requireIndex.
void importWithIndex(const std::string& cli, const std::filesystem::path& data,
                     const std::vector<std::string>& environment);

// "--name=value" options left over once Google Benchmark has taken its own.
class Options {
public:
    Options(int argc, char** argv);
    std::string get(std::string_view name) const;  // fails when it is missing
    std::string get(std::string_view name, std::string_view fallback) const;
    std::filesystem::path path(std::string_view name) const { return get(name); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Every program's first step: folders of its own under --work's own/ (useOwnFolders), and its
// lines named with --suffix when given ("search_rare@1M" in the run on a million questions).
void setUp(const Options& options);

// What the paired benchmarks measured, per repetition: seconds per iteration of the reader's
// side and of the other tool's.
class Timings {
public:
    struct Pair {
        double ours = 0;
        double other = 0;
    };
    void add(const std::string& benchmark, Pair pair);

    // The repetition with the median ratio of the two.
    Pair median(std::string_view benchmark) const;

private:
    std::map<std::string, std::vector<Pair>, std::less<>> runs_;
};

// A benchmark that runs the reader's side and the other tool's in turns, each timed on its
// own, so that a change in the machine's load falls on both alike; which goes first changes
// from one iteration to the next.
void registerPair(const std::string& name, std::function<void()> ours, std::function<void()> other,
                  double minSeconds = 1.0, int repetitions = 5);

// One line of the result: "NAME: ratio R (goal G) PASS" or FAIL, then what it compared.
// `atLeast`: the ratio must reach the goal, else stay at or under it.
bool printFigure(std::string_view name, double ratio, double goal, bool atLeast,
                 std::string_view compared);

// A figure of several ratios (wall, CPU, ...), each held to the goal, and the result counts of
// both sides: a line that compares different results says FAIL whatever its ratios.
struct Ratio {
    std::string label;
    double value = 0;
};
bool printFigure(std::string_view name, const std::vector<Ratio>& ratios, double goal,
                 std::string_view compared, bool countsMatch);

// A figure held to a limit of its own, such as a peak memory in MiB: "NAME: V UNIT (goal <=
// L UNIT) PASS" or FAIL, then what it measured.
bool printLimit(std::string_view name, double value, double limit, std::string_view unit,
                std::string_view compared, bool countsMatch = true);

// A line of figures without a goal, such as one measured inside a running reader.
void printNote(std::string_view name, std::string_view text);

// Runs the registered benchmarks with their table on standard error, then `figures`, which
// returns the exit status. benchmark::Initialize comes first.
int runBenchmarks(const std::function<int(const Timings&)>& figures);

}  // namespace zarvel::bench
