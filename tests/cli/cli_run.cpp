#include "tests/cli/cli_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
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

// `terminal`: a terminal for standard error instead of a file.
Started start(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& home, const std::vector<std::string>& environment,
              const std::string& suffix, int terminal = -1) {
    Started s;
    s.program = program;
    s.out = home / ("stdout" + suffix);
    s.err = home / ("stderr" + suffix);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const char* name :
             {"XDG_CACHE_HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "HOME=",
              "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
            keep = keep && !entry.starts_with(name);
        if (keep) env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "share").string());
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
    if (terminal >= 0) {
        posix_spawn_file_actions_adddup2(&actions, terminal, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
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

CliRun runCliOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& home) {
    int controller = -1;
    int terminal = -1;
    if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("no terminal: ") + std::strerror(errno));
    // Its output as written: no carriage return added before each line feed.
    termios mode{};
    ::tcgetattr(terminal, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(terminal, TCSANOW, &mode);
    const Started s = start(ZARVEL_CLI, args, home, {}, "", terminal);
    ::close(terminal);
    std::string written;
    char buffer[4096];
    // Until the program and everything it started have closed the terminal.
    for (ssize_t n; (n = ::read(controller, buffer, sizeof buffer)) > 0;) written.append(buffer, n);
    ::close(controller);
    CliRun run = finish(s);
    run.err = written;
    return run;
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
