#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// Seconds per iteration of each benchmark that ran, the median of its repetitions.
class Timings {
public:
    double seconds(std::string_view benchmark) const;
    void add(const std::string& benchmark, double seconds);

private:
    std::map<std::string, std::vector<double>, std::less<>> runs_;
};

// One line of the result: "NAME: ratio R (goal G) PASS" or FAIL, then what it compared.
// `atLeast`: the ratio must reach the goal, else stay at or under it.
bool printFigure(std::string_view name, double ratio, double goal, bool atLeast,
                 std::string_view compared);

// Runs the registered benchmarks with their table on standard error, then `figures`, which
// returns the exit status. benchmark::Initialize comes first.
int runBenchmarks(const std::function<int(const Timings&)>& figures);

}  // namespace zarvel::bench
