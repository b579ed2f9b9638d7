// zarvel-cli serve as a program: prepares the collection, says where it listens, stops on a
// signal.

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_run.h"
#include "tests/server/test_server.h"
#include "tests/support/engine_fixture.h"

extern char** environ;

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// zarvel-cli serve, its standard output on a pipe and its standard error in a file.
class ServeProcess {
public:
    ServeProcess(const std::vector<std::string>& args, const fs::path& home)
        : err_(home / "serve.err") {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("XDG_CACHE_HOME=") && !entry.starts_with("XDG_RUNTIME_DIR=") &&
                !entry.starts_with("HOME="))
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.string());
        env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
        env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
        std::vector<std::string> argv = {ZARVEL_CLI, "serve"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp, envp;
        for (std::string& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int rc = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        if (rc != 0) throw std::runtime_error(std::string("cannot start: ") + std::strerror(rc));
    }
    ~ServeProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }

    // The next line of standard output; empty at its end.
    std::string line() {
        std::string s;
        char c = 0;
        while (::read(out_, &c, 1) == 1) {
            if (c == '\n') return s;
            s += c;
        }
        return s;
    }

    // Sends the signal and waits for the exit status (-1: did not exit normally).
    int stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string err() const { return readFile(err_); }
    pid_t pid() const { return pid_; }

private:
    fs::path err_;
    pid_t pid_ = 0;
    int out_ = -1;
};

TEST(ServeCommand, BuildsTheIndexFirstSaysWhereItListensAndStopsOnEitherSignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempFolder tmp;
        const fs::path data = copySample(tmp.path());
        ServeProcess serve({"--data", data.string(), "--listen", "127.0.0.1:0", "--threads", "2"},
                           tmp.path());
        const std::string first = serve.line();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(first, m, std::regex("at http://127\\.0\\.0\\.1:([0-9]+)/")))
            << first << serve.err();
        // The snapshot and the index were made, with progress, before it listened.
        const std::string err = serve.err();
        EXPECT_NE(err.find("Reading qa:"), std::string::npos) << err;
        EXPECT_NE(err.find("Indexing the questions for search"), std::string::npos) << err;

        const auto port = static_cast<unsigned short>(std::stoi(m[1]));
        const HttpReply reply = get(port, "/?id=17");
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find("id=\"page_content\">"), std::string::npos);

        EXPECT_EQ(serve.stop(signal), 0);
        EXPECT_EQ(serve.line(), "Stopped");
    }
}

TEST(ServeCommand, HelpSaysWhatTheOptionsTakeAndTheirDefaults) {
    TempFolder tmp;
    const CliRun help = runCli({"serve", "--help"}, tmp.path());
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(std::regex_search(help.out, std::regex("--listen ADDR:PORT +the address and port "
                                                       "to listen on \\(default: 127\\.0\\.0"
                                                       "\\.1:8080\\)")))
        << help.out;
    EXPECT_TRUE(std::regex_search(help.out, std::regex("--threads N +threads that answer requests, "
                                                       "1 to 256 \\(default: one a core, at "
                                                       "least 2 and at most 16\\)")))
        << help.out;
    EXPECT_TRUE(std::regex_search(help.out, std::regex("--page-cache MIB +MiB of recent pages "
                                                       "kept, shared by the collections "
                                                       "\\(default: 4")))
        << help.out;

    // The default it names is the one the server takes.
    const fs::path data = copySample(tmp.path());
    ServeProcess serve({"--data", data.string(), "--listen", "127.0.0.1:0"}, tmp.path());
    const std::size_t cores = std::thread::hardware_concurrency();
    EXPECT_TRUE(serve.line().ends_with(" on " +
                                       std::to_string(std::clamp<std::size_t>(cores, 2, 16)) +
                                       " threads (Ctrl+C stops)"));
    EXPECT_EQ(serve.stop(SIGTERM), 0);
}

TEST(ServeCommand, ServesUnderItsBasePathAndLogsEveryAnswer) {
    TempFolder tmp;
    const fs::path data = copySample(tmp.path());
    const fs::path log = tmp.path() / "access.log";
    ServeProcess serve({"--data", data.string(), "--listen", "127.0.0.1:0", "--base-path", "/qa/",
                        "--access-log", log.string()},
                       tmp.path());
    const std::string first = serve.line();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, std::regex("at http://127\\.0\\.0\\.1:([0-9]+)/qa/ ")))
        << first << serve.err();
    const auto port = static_cast<unsigned short>(std::stoi(m[1]));
    EXPECT_EQ(get(port, "/qa/?id=17").status, 200);
    EXPECT_EQ(get(port, "/qa/api/question/1022").status, 200);
    EXPECT_EQ(serve.stop(SIGTERM), 0);
    const std::string lines = readFile(log);
    EXPECT_NE(lines.find("\"GET /qa/?id=17 HTTP/1.1\" 200 "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"GET /qa/api/question/1022 HTTP/1.1\" 200 "), std::string::npos);
}

TEST(ServeCommand, OpensTheAccessLogAgainOnSighupAndGoesOn) {
    TempFolder tmp;
    const fs::path data = copySample(tmp.path());
    const fs::path log = tmp.path() / "access.log";
    ServeProcess serve(
        {"--data", data.string(), "--listen", "127.0.0.1:0", "--access-log", log.string()},
        tmp.path());
    std::smatch m;
    const std::string first = serve.line();
    ASSERT_TRUE(std::regex_search(first, m, std::regex("at http://127\\.0\\.0\\.1:([0-9]+)/ ")))
        << first << serve.err();
    const auto port = static_cast<unsigned short>(std::stoi(m[1]));
    EXPECT_EQ(get(port, "/?id=17").status, 200);
    // As logrotate does: the file moved away, then the signal.
    fs::rename(log, tmp.path() / "access.log.1");
    ::kill(serve.pid(), SIGHUP);
    EXPECT_TRUE(eventually([&] {
        return get(port, "/healthz").status == 200 && fs::exists(log) &&
               readFile(log).find("\"GET /healthz HTTP/1.1\" 200 ") != std::string::npos;
    })) << serve.err();
    EXPECT_EQ(serve.stop(SIGTERM), 0);
    EXPECT_NE(readFile(tmp.path() / "access.log.1").find("\"GET /?id=17 HTTP/1.1\" 200 "),
              std::string::npos);
    EXPECT_EQ(readFile(log).find("/?id=17"), std::string::npos);
}

TEST(ServeCommand, SeveralCollectionsEachUnderItsNameWithALibraryPage) {
    TempFolder tmp;
    const fs::path one = copySample(tmp.path() / "one");
    const fs::path two = copySample(tmp.path() / "second");
    ServeProcess serve({"--data", one.string(), "--data", "b=" + two.string(), "--listen",
                        "127.0.0.1:0", "--base-path", "/qa/"},
                       tmp.path());
    const std::string first = serve.line();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m,
                                  std::regex("Serving 2 collections at "
                                             "http://127\\.0\\.0\\.1:([0-9]+)/qa/ ")))
        << first << serve.err();
    const auto port = static_cast<unsigned short>(std::stoi(m[1]));
    const HttpReply library = get(port, "/qa/");
    EXPECT_EQ(library.status, 200);
    // The folder's name ("data") for the first, the one given for the second.
    EXPECT_NE(library.body.find("<li><a href=\"/qa/data/\">Velmora</a> ("), std::string::npos)
        << library.body;
    EXPECT_NE(library.body.find("<li><a href=\"/qa/b/\">Velmora</a> ("), std::string::npos);
    EXPECT_TRUE(std::regex_search(library.body, std::regex("\\(([1-9][0-9]*) سوال\\)")));
    EXPECT_NE(library.header("content-security-policy"), "");
    const HttpReply page = get(port, "/qa/b/?id=17");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("href=\"/qa/b/zarvel/web.css\""), std::string::npos);
    EXPECT_EQ(get(port, "/qa/data/api/question/1022").status, 200);
    EXPECT_EQ(get(port, "/qa/c/").status, 404);
    EXPECT_EQ(serve.stop(SIGTERM), 0);

    const CliRun twice = runCli({"serve", "--data", "x=" + one.string(), "--data",
                                 "x=" + two.string(), "--listen", "127.0.0.1:0"},
                                tmp.path());
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("Two collections are named x"), std::string::npos) << twice.err;
}

TEST(ServeCommand, RefusesBadOptions) {
    TempFolder tmp;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"serve", "--listen", "localhost"},
                                               {"serve", "--listen", "127.0.0.1:99999"},
                                               {"serve", "--threads", "0"},
                                               {"serve", "--threads", "257"},
                                               {"serve", "--threads", "many"},
                                               {"serve", "--base-path", "/a/../b/"},
                                               {"serve", "--base-path", "/a?b/"},
                                               {"serve", "--connections", "0"},
                                               {"serve", "--page-cache", "-1"},
                                               {"serve", "--page-cache", "65537"},
                                               {"serve", "--bogus"}}) {
        const CliRun run = runCli(args, tmp.path());
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_NE(run.err.find("zarvel-cli serve [--data"), std::string::npos) << run.err;
    }
    const CliRun run = runCli({"serve", "--data", (tmp.path() / "none").string()}, tmp.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("does not exist"), std::string::npos);
}

}  // namespace
}  // namespace zarvel::testing
