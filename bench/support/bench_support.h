#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

// What the benchmark programs share: running another tool as a process, options after Google
// Benchmark's own, and the figures each program prints from the timings of one run.
namespace zarvel::bench {

struct ProcessRun {
    double seconds = 0;
    long maxResidentKb = 0;  // the child's peak resident memory
};

// Runs a program to its end, its standard input from `input` (when given) and its output to
// /dev/null; fails unless it exits with 0.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                      const std::vector<std::string>& environment = {});

// "--name=value" options left over once Google Benchmark has taken its own.
class Options {
public:
    Options(int argc, char** argv);
    std::string get(std::string_view name) const;  // fails when it is missing
    std::filesystem::path path(std::string_view name) const { return get(name); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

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

// Runs the registered benchmarks with their table on standard error, then `figures`, which
// returns the exit status. benchmark::Initialize comes first.
int runBenchmarks(const std::function<int(const Timings&)>& figures);

}  // namespace zarvel::bench
