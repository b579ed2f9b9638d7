#include "bench/support/process.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvel::bench {

namespace fs = std::filesystem;

namespace {

bool ownFoldersSet = false;

std::string_view nameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// A program's arguments and environment as posix_spawn takes them: this process's environment
// without the names that `extra` sets, then `extra`, so that each name is there once, with the
// benchmark's value.
struct SpawnArguments {
    SpawnArguments(const std::vector<std::string>& argv, const std::vector<std::string>& extra)
        : argText(argv) {
        if (!ownFoldersSet)
            throw std::logic_error("A benchmark started " + argv[0] +
                                   " before it had folders of its own (useOwnFolders)");
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            bool replaced = false;
            for (const std::string& x : extra) replaced |= nameOf(x) == nameOf(entry);
            if (!replaced) envText.emplace_back(entry);
        }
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

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

void useOwnFolders(const fs::path& root) {
    const fs::path base = fs::absolute(root);
    const std::pair<std::string_view, fs::path> folders[] = {
        {"HOME", base / "home"},
        {"XDG_CACHE_HOME", base / "cache"},
        {"XDG_CONFIG_HOME", base / "config"},
        {"XDG_DATA_HOME", base / "data"},
        {"XDG_RUNTIME_DIR", base / "runtime"},
    };
    for (const auto& [name, folder] : folders) {
        // What a reader remembers between runs (its last page, its window) stays out.
        if (name == "XDG_CONFIG_HOME" || name == "XDG_DATA_HOME" || name == "XDG_RUNTIME_DIR")
            fs::remove_all(folder);
        fs::create_directories(folder);
        if (::setenv(std::string(name).c_str(), folder.c_str(), 1) != 0)
            throw std::runtime_error("Cannot set " + std::string(name));
    }
    fs::permissions(base / "runtime", fs::perms::owner_all);
    ownFoldersSet = true;
}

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
                      const std::vector<std::string>& environment, bool keepOutput,
                      const std::vector<int>& exitCodes) {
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
    if (!WIFEXITED(status) ||
        std::find(exitCodes.begin(), exitCodes.end(), WEXITSTATUS(status)) == exitCodes.end()) {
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

ProcessRun runSide(const ProcessSide& side, bool keep) {
    if (side.before) side.before();
    if (!side.peakMemory)
        return runProcess(side.argv, side.input, side.environment, keep, side.exitCodes);
    const std::string peakFile = "/tmp/zarvel-bench-peak-" + std::to_string(::getpid());
    std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", peakFile, "--"};
    argv.insert(argv.end(), side.argv.begin(), side.argv.end());
    ProcessRun r = runProcess(argv, side.input, side.environment, keep, side.exitCodes);
    std::FILE* f = std::fopen(peakFile.c_str(), "r");
    const bool read = f != nullptr && std::fscanf(f, "%ld", &r.maxResidentKb) == 1;
    if (f != nullptr) std::fclose(f);
    std::remove(peakFile.c_str());
    if (!read) throw std::runtime_error("No peak memory from /usr/bin/time");
    return r;
}

Turns::Turns(std::string_view name, const std::vector<const ProcessSide*>& sides, int rounds,
             bool warmUp)
    : first_(sides.size()), runs_(sides.size()) {
    if (warmUp) {
        for (std::size_t s = 0; s < sides.size(); ++s) first_[s] = runSide(*sides[s], true);
    }
    for (int r = 0; r < rounds; ++r) {
        std::string line;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            const std::size_t s = (i + static_cast<std::size_t>(r)) % sides.size();
            const bool keep = !warmUp && r == 0;
            ProcessRun run = runSide(*sides[s], keep);
            if (keep) first_[s] = run;
            runs_[s].push_back(run);
        }
        for (std::size_t s = 0; s < sides.size(); ++s) {
            const ProcessRun& run = runs_[s].back();
            char one[160];
            std::snprintf(one, sizeof one, "%s%s %.1f ms wall, %.1f ms CPU, %ld KB",
                          s == 0 ? "" : "; ", sides[s]->label.c_str(), run.seconds * 1e3,
                          run.cpuSeconds * 1e3, run.maxResidentKb);
            line += one;
        }
        std::fprintf(stderr, "%.*s round %d: %s\n", static_cast<int>(name.size()), name.data(), r,
                     line.c_str());
    }
}

ProcessRun Turns::median(std::size_t side) const {
    std::vector<double> wall, cpu, memory;
    for (const ProcessRun& r : runs_[side]) {
        wall.push_back(r.seconds);
        cpu.push_back(r.cpuSeconds);
        memory.push_back(double(r.maxResidentKb));
    }
    ProcessRun m;
    m.output = first_[side].output;
    m.seconds = medianOf(wall);
    m.cpuSeconds = medianOf(cpu);
    m.maxResidentKb = static_cast<long>(medianOf(memory));
    return m;
}

double Turns::ratio(std::size_t a, std::size_t b,
                    const std::function<double(const ProcessRun&)>& of) const {
    std::vector<double> v;
    for (std::size_t r = 0; r < runs_[a].size() && r < runs_[b].size(); ++r)
        v.push_back(of(runs_[a][r]) / of(runs_[b][r]));
    return medianOf(v);
}

double Turns::wallRatio(std::size_t a, std::size_t b) const {
    return ratio(a, b, [](const ProcessRun& r) { return std::max(r.seconds, 1e-6); });
}

double Turns::cpuRatio(std::size_t a, std::size_t b) const {
    return ratio(a, b, [](const ProcessRun& r) { return std::max(r.cpuSeconds, 1e-3); });
}

double Turns::memoryRatio(std::size_t a, std::size_t b) const {
    return ratio(a, b, [](const ProcessRun& r) { return double(std::max(r.maxResidentKb, 1L)); });
}

ProcessComparison compareProcesses(std::string_view name, const ProcessSide& ours,
                                   const ProcessSide& other, int rounds) {
    ProcessSide a = ours;
    ProcessSide b = other;
    if (a.label.empty()) a.label = "ours";
    if (b.label.empty()) b.label = "other";
    const Turns turns(name, {&a, &b}, rounds);
    return {turns.median(0), turns.median(1), turns.wallRatio(0, 1), turns.cpuRatio(0, 1),
            turns.memoryRatio(0, 1)};
}

}  // namespace zarvel::bench
