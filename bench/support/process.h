#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Running other programs from a benchmark, whole process against whole process, each in the
// benchmark's own folders.
namespace zarvel::bench {

// Gives the benchmark folders of its own under `root`: HOME and the four XDG base folders
// (cache, config, data, runtime), set in this process's environment whatever the caller's
// holds, so that every program it starts, and a reader it runs inside, use them: a reader
// started by a benchmark neither reaches the user's running window nor opens the user's last
// page, and no tool reads the user's settings. The config, data and runtime folders start
// empty on every call; the cache and home are kept. Call it first: starting a program before
// it is a failure.
void useOwnFolders(const std::filesystem::path& root);

// The variables that useOwnFolders sets.
inline constexpr std::string_view kOwnFolderVariables[] = {
    "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};

struct ProcessRun {
    double seconds = 0;
    double cpuSeconds = 0;   // user and system time of the child and what it waited for
    long maxResidentKb = 0;  // the child's peak resident memory
    std::string output;      // its standard output, when kept
};

// Runs a program to its end, its standard input from `input` (when given) and its output to
// /dev/null, or kept in the result with `keepOutput`; fails unless its exit status is one of
// `exitCodes`. `environment` ("NAME=value") takes the place of the same names in this
// process's environment.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                      const std::vector<std::string>& environment = {}, bool keepOutput = false,
                      const std::vector<int>& exitCodes = {0});

// Starts a program (argv[0] a path) that runs on beside the caller, its output to /dev/null,
// with this process's environment and `environment` in place of the same names; fails when it
// cannot start.
pid_t startProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment);

// One side of a comparison of whole processes: what it runs, and what is done before each run
// (outside the timing), such as removing what the last run made.
struct ProcessSide {
    std::vector<std::string> argv{};
    std::string input{};
    std::vector<std::string> environment{};
    std::function<void()> before{};
    // The peak memory measured by GNU time in a process of its own: a child that posix_spawn
    // starts begins with its parent's peak, so a large parent hides the child's own.
    bool peakMemory = false;
    std::vector<int> exitCodes = {0};  // ripgrep says 1 when nothing matched
    std::string label{};               // in the rounds' log
};

// One run of a side, its `before` first.
ProcessRun runSide(const ProcessSide& side, bool keepOutput = false);

// Several sides run in turns, `rounds` times, the one that goes first changing each round, so
// that a change in the machine's load falls on all alike; with `warmUp`, one untimed run of
// each first. Every round goes to standard error.
class Turns {
public:
    Turns(std::string_view name, const std::vector<const ProcessSide*>& sides, int rounds,
          bool warmUp = true);

    // The side's first run (the untimed one, else the first timed one), its output kept.
    const ProcessRun& first(std::size_t side) const { return first_[side]; }
    // The medians of the side's wall, CPU and memory, with its first run's output.
    ProcessRun median(std::size_t side) const;
    // The medians of the per-round ratios of side `a` to side `b`.
    double wallRatio(std::size_t a, std::size_t b) const;
    double cpuRatio(std::size_t a, std::size_t b) const;
    double memoryRatio(std::size_t a, std::size_t b) const;

private:
    double ratio(std::size_t a, std::size_t b,
                 const std::function<double(const ProcessRun&)>& of) const;
    std::vector<ProcessRun> first_;
    std::vector<std::vector<ProcessRun>> runs_;  // [side][round]
};

// Both sides' medians, and the median of the per-round ratios (ours / other).
struct ProcessComparison {
    ProcessRun ours;   // its first run's output, with the medians of its figures
    ProcessRun other;  // the same for the other side
    double wallRatio = 0;
    double cpuRatio = 0;
    double memoryRatio = 0;
};

// Two sides in turns, as Turns runs them, one untimed run of each first.
ProcessComparison compareProcesses(std::string_view name, const ProcessSide& ours,
                                   const ProcessSide& other, int rounds = 7);

// The middle value (the upper one of an even count).
template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace zarvel::bench
