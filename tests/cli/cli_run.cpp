#include "tests/cli/cli_run.h"

#include <csignal>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/test_support.h"

extern char** environ;

namespace zarvel::testing {

namespace {

struct Started {
    std::string program;
    pid_t pid = 0;
    std::filesystem::path out;
    std::filesystem::path err;
};

Started start(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& home, const std::vector<std::string>& environment,
              const std::string& suffix) {
    Started s;
    s.program = program;
    s.out = home / ("stdout" + suffix);
    s.err = home / ("stderr" + suffix);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const char* name : {"XDG_CACHE_HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "HOME=",
                                 "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
            keep = keep && !entry.starts_with(name);
        if (keep) env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const int rc = posix_spawn(&s.pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    return s;
}

CliRun finish(const Started& s,
              std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(s.pid, &wstatus, deadline ? WNOHANG : 0);
        if (done == s.pid) break;
        if (done < 0) throw std::runtime_error("cannot wait for " + s.program);
        if (std::chrono::steady_clock::now() > *deadline) {
            ::kill(s.pid, SIGKILL);
            deadline.reset();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CliRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = readFile(s.out);
    run.err = readFile(s.err);
    return run;
}

}  // namespace

CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& home,
              const std::vector<std::string>& environment) {
    return runProgram(ZARVEL_CLI, args, home, environment);
}

CliRun runProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& home, const std::vector<std::string>& environment) {
    return finish(start(program, args, home, environment, ""));
}

CliRun runCliWithin(std::chrono::seconds limit, const std::vector<std::string>& args,
                    const std::filesystem::path& home) {
    return finish(start(ZARVEL_CLI, args, home, {}, ""), std::chrono::steady_clock::now() + limit);
}

std::vector<CliRun> runCliTogether(const std::vector<std::vector<std::string>>& runs,
                                   const std::filesystem::path& home) {
    std::vector<Started> started;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        started.push_back(start(ZARVEL_CLI, runs[i], home, {}, "." + std::to_string(i)));
    }
    std::vector<CliRun> done;
    for (const Started& s : started) done.push_back(finish(s));
    return done;
}

}  // namespace zarvel::testing
