#include "bench/support/bench_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/db/sqlite_handle.h"

extern char** environ;

namespace zarvel::bench {

namespace {

// A program's arguments and environment (the caller's, then `extra`) as posix_spawn takes them.
struct SpawnArguments {
    SpawnArguments(const std::vector<std::string>& argv, const std::vector<std::string>& extra)
        : argText(argv) {
        for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
        envText.insert(envText.end(), extra.begin(), extra.end());
        for (std::string& a : argText) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : envText) env.push_back(e.data());
        env.push_back(nullptr);
    }
    std::vector<std::string> argText;
    std::vector<std::string> envText;
    std::vector<char*> args;
    std::vector<char*> env;
};

}  // namespace

pid_t startProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment) {
    SpawnArguments a(argv, environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, a.args[0], &actions, nullptr, a.args.data(), a.env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("Cannot start " + argv[0]);
    return pid;
}

ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& environment, bool keepOutput) {
    SpawnArguments spawned(argv, environment);
    std::vector<char*>& args = spawned.args;
    std::vector<char*>& env = spawned.env;

    int out[2] = {-1, -1};
    if (keepOutput && ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun result;
    if (keepOutput) {
        ::close(out[1]);
        if (rc == 0) {
            char buffer[65536];
            for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                result.output.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(out[0]);
    }
    if (rc != 0) throw std::runtime_error("Cannot start " + argv[0] + ": " + std::strerror(rc));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("Lost " + argv[0]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv) line += a + " ";
        throw std::runtime_error("Failed: " + line);
    }
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    result.seconds = took.count();
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.maxResidentKb = usage.ru_maxrss;
    return result;
}

namespace {

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

ProcessRun runSide(const ProcessSide& side, bool keep) {
    if (side.before) side.before();
    if (!side.peakMemory) return runProcess(side.argv, side.input, side.environment, keep);
    const std::string peakFile = "/tmp/zarvel-bench-peak-" + std::to_string(::getpid());
    std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", peakFile, "--"};
    argv.insert(argv.end(), side.argv.begin(), side.argv.end());
    ProcessRun r = runProcess(argv, side.input, side.environment, keep);
    std::FILE* f = std::fopen(peakFile.c_str(), "r");
    const bool read = f != nullptr && std::fscanf(f, "%ld", &r.maxResidentKb) == 1;
    if (f != nullptr) std::fclose(f);
    std::remove(peakFile.c_str());
    if (!read) throw std::runtime_error("No peak memory from /usr/bin/time");
    return r;
}

ProcessComparison compareProcesses(std::string_view name, const ProcessSide& ours,
                                   const ProcessSide& other, int rounds) {
    const auto run = [](const ProcessSide& side, bool keep) { return runSide(side, keep); };
    ProcessComparison c;
    c.ours = run(ours, true);
    c.other = run(other, true);
    std::vector<double> wall[2], cpu[2], memory[2], wallRatio, cpuRatio, memoryRatio;
    for (int r = 0; r < rounds; ++r) {
        ProcessRun a;
        ProcessRun b;
        if (r % 2 == 0) {
            a = run(ours, false);
            b = run(other, false);
        } else {
            b = run(other, false);
            a = run(ours, false);
        }
        wall[0].push_back(a.seconds);
        wall[1].push_back(b.seconds);
        cpu[0].push_back(a.cpuSeconds);
        cpu[1].push_back(b.cpuSeconds);
        memory[0].push_back(double(a.maxResidentKb));
        memory[1].push_back(double(b.maxResidentKb));
        wallRatio.push_back(a.seconds / b.seconds);
        cpuRatio.push_back(a.cpuSeconds / std::max(b.cpuSeconds, 1e-3));
        memoryRatio.push_back(double(a.maxResidentKb) / double(std::max(b.maxResidentKb, 1L)));
        std::fprintf(stderr,
                     "%.*s round %d: ours %.1f ms wall, %.1f ms CPU, %ld KB; other %.1f ms wall, "
                     "%.1f ms CPU, %ld KB\n",
                     static_cast<int>(name.size()), name.data(), r, a.seconds * 1e3,
                     a.cpuSeconds * 1e3, a.maxResidentKb, b.seconds * 1e3, b.cpuSeconds * 1e3,
                     b.maxResidentKb);
    }
    c.ours.seconds = medianOf(wall[0]);
    c.other.seconds = medianOf(wall[1]);
    c.ours.cpuSeconds = medianOf(cpu[0]);
    c.other.cpuSeconds = medianOf(cpu[1]);
    c.ours.maxResidentKb = static_cast<long>(medianOf(memory[0]));
    c.other.maxResidentKb = static_cast<long>(medianOf(memory[1]));
    c.wallRatio = medianOf(wallRatio);
    c.cpuRatio = medianOf(cpuRatio);
    c.memoryRatio = medianOf(memoryRatio);
    return c;
}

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
    std::printf("%.*s: ratio %.2f (goal %s %.1f) %s  [%.*s]\n", static_cast<int>(name.size()),
                name.data(), ratio, atLeast ? ">=" : "<=", goal, pass ? "PASS" : "FAIL",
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
    std::printf("%.*s: ratio %s (goal <= %.1f)%s %s  [%.*s]\n", static_cast<int>(name.size()),
                name.data(), figures.c_str(), goal, countsMatch ? "" : " RESULTS DIFFER",
                pass ? "PASS" : "FAIL", static_cast<int>(compared.size()), compared.data());
    std::fflush(stdout);
    return pass;
}

void printNote(std::string_view name, std::string_view text) {
    std::printf("%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                static_cast<int>(text.size()), text.data());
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
