#include "tests/cli/cli_run.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

extern char** environ;

namespace zarvel::testing {

CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& home) {
    return runProgram(ZARVEL_CLI, args, home);
}

CliRun runProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& home) {
    const std::filesystem::path outFile = home / "stdout";
    const std::filesystem::path errFile = home / "stderr";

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
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("cannot wait for " + program);

    CliRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

}  // namespace zarvel::testing
