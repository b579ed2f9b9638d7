#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <benchmark/benchmark.h>

// What the benchmark programs share: running another tool as a process, options after Google
// Benchmark's own, and the figures each program prints from the timings of one run.
namespace zarvel::bench {

struct ProcessRun {
    double seconds = 0;
    double cpuSeconds = 0;   // user and system time of the child and what it waited for
    long maxResidentKb = 0;  // the child's peak resident memory
    std::string output;      // its standard output, when kept
};

// Runs a program to its end, its standard input from `input` (when given) and its output to
// /dev/null, or kept in the result with `keepOutput`; fails unless it exits with 0.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                      const std::vector<std::string>& environment = {}, bool keepOutput = false);

// Starts a program (argv[0] a path) that runs on beside the caller, its output to /dev/null,
// with the caller's environment and `environment`; fails when it cannot start.
pid_t startProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment);

// One side of a comparison of whole processes: what it runs, and what is done before each run
// (outside the timing), such as removing what the last run made.
struct ProcessSide {
    std::vector<std::string> argv;
    std::string input;
    std::vector<std::string> environment;
    std::function<void()> before;
    // The peak memory measured by GNU time in a process of its own: a child that posix_spawn
    // starts begins with its parent's peak, so a large parent hides the child's own.
    bool peakMemory = false;
};

// One run of a side, its `before` first.
ProcessRun runSide(const ProcessSide& side, bool keepOutput = false);

// Both sides' medians, and the median of the per-round ratios (ours / other).
struct ProcessComparison {
    ProcessRun ours;   // of the last round, with the medians of its figures
    ProcessRun other;  // the same for the other side
    double wallRatio = 0;
    double cpuRatio = 0;
    double memoryRatio = 0;
};

// Runs both sides `rounds` times in turns, which one goes first changing each round, so that a
// change in the machine's load falls on both alike; one untimed run of each comes first. Every
// round goes to standard error.
ProcessComparison compareProcesses(std::string_view name, const ProcessSide& ours,
                                   const ProcessSide& other, int rounds = 7);

// The middle value (the upper one of an even count).
template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The start page that the reader wrote for its collection under `runtime`, its runtime folder.
std::filesystem::path readerStartPage(const std::filesystem::path& runtime);

// The id of the subject that holds the most questions in the SQLite collection of `data`.
std::string biggestSubject(const std::filesystem::path& data);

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

// A figure of several ratios (wall, CPU, ...), each held to the goal, and the result counts of
// both sides: a line that compares different results says FAIL whatever its ratios.
struct Ratio {
    std::string label;
    double value = 0;
};
bool printFigure(std::string_view name, const std::vector<Ratio>& ratios, double goal,
                 std::string_view compared, bool countsMatch);

// A line of figures without a goal, such as one measured inside a running reader.
void printNote(std::string_view name, std::string_view text);

// Runs the registered benchmarks with their table on standard error, then `figures`, which
// returns the exit status. benchmark::Initialize comes first.
int runBenchmarks(const std::function<int(const Timings&)>& figures);

}  // namespace zarvel::bench
