// The display's one reader window without a window: the request a later run sends, the lock,
// the place of the socket, the check of the peer, and the sending of a request.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/handoff_protocol.h"
#include "app/core/running_reader.h"
#include "tests/support/test_support.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;
using handoff::Request;
using Kind = handoff::Request::Kind;

TEST(HandoffProtocol, RequestsReadBackWholeAndNotBefore) {
    const std::string raise = handoff::raiseRequest();
    EXPECT_EQ(raise, "zarvel-window 1\nraise\n");
    const std::string open = handoff::openRequest("/home/u/کتاب\nها/qa.mdb");
    for (const std::string& request : {raise, open}) {
        for (std::size_t n = 0; n < request.size(); ++n) {
            const Request partial = handoff::parseRequest(std::string_view(request).substr(0, n));
            EXPECT_EQ(partial.kind, Kind::Incomplete) << n << ": " << partial.reason;
        }
    }
    EXPECT_EQ(handoff::parseRequest(raise).kind, Kind::Raise);
    const Request opened = handoff::parseRequest(open);
    ASSERT_EQ(opened.kind, Kind::Open);
    EXPECT_EQ(opened.collection, fs::path("/home/u/کتاب\nها/qa.mdb"));
}

TEST(HandoffProtocol, WhatIsNoRequestIsRefusedWithItsReason) {
    const std::string header = "zarvel-window 1\n";
    struct Case {
        std::string bytes;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"GET / HTTP/1.1\r\n", "not this protocol"},
             {"zarvel-window 2\nraise\n", "not this protocol"},
             {header + "quit\n", "an unknown command"},
             {header + "raise\nraise\n", "bytes after the request"},
             {header + "open \n", "no path length"},
             {header + "open 1x\n", "a path length that is no number"},
             {header + "open 99999", "a path length that is no number"},
             {header + "open 0\n", "a path length out of range"},
             {header + "open 4097\n", "a path length out of range"},
             {header + "open 3\n/a" + std::string(1, '\0'), "a zero byte in the path"},
             {header + "open 5\nqa.db", "a path that is not absolute"},
             {header + "open 2\n/ab", "bytes after the request"},
             {header + "open 4096\n/" + std::string(handoff::kMostRequestBytes, 'a'), "too long"},
         }) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        const Request r = handoff::parseRequest(c.bytes);
        EXPECT_EQ(r.kind, Kind::Refused);
        EXPECT_EQ(r.reason, c.reason);
    }
    // The longest path there may be still fits.
    const std::string longest = "/" + std::string(handoff::kMostPathBytes - 1, 'a');
    EXPECT_EQ(handoff::parseRequest(handoff::openRequest(longest)).kind, Kind::Open);
}

TEST(HandoffProtocol, AnswersAreOneLine) {
    EXPECT_EQ(handoff::okAnswer(), "ok\n");
    EXPECT_EQ(handoff::errorAnswer("two\nlines"), "error two lines\n");
    EXPECT_EQ(handoff::refusedAnswer(std::string(10000, 'x')).size(), handoff::kMostAnswerBytes);
}

// The environment of one test, put back after it.
class Environment {
public:
    void set(const char* name, const std::string& value) {
        keep(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        keep(name);
        ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : kept_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    void keep(const char* name) {
        const char* v = std::getenv(name);
        kept_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST(WindowPlace, OnePairForEachDisplayInThePrivateRuntimeFolder) {
    testing::TempFolder tmp;
    Environment env;
    env.set("XDG_RUNTIME_DIR", tmp.path().string());
    env.unset("WAYLAND_DISPLAY");
    env.set("DISPLAY", ":7.0");
    const WindowPlace x = windowPlace();
    EXPECT_EQ(x.socket, tmp.path() / "zarvel" / "window-_7.0.socket");
    EXPECT_EQ(x.lock, tmp.path() / "zarvel" / "window-_7.0.lock");
    struct stat st {};
    ASSERT_EQ(::stat((tmp.path() / "zarvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    env.set("WAYLAND_DISPLAY", "wayland-1");
    EXPECT_EQ(windowPlace().socket, tmp.path() / "zarvel" / "window-wayland-1.socket");

    // A runtime folder whose socket's path would not fit, or none: a private folder in /tmp.
    const fs::path own = fs::path("/tmp") / ("zarvel-" + std::to_string(::geteuid()));
    env.set("XDG_RUNTIME_DIR", (tmp.path() / std::string(120, 'r')).string());
    EXPECT_EQ(windowPlace().socket.parent_path(), own);
    env.unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(windowPlace().socket.parent_path(), own);
}

TEST(WindowLock, OneHolderAtATimeAndNoneOnceItEnds) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "window.lock";
    auto first = std::make_unique<WindowLock>(file);
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(WindowLock(file).held());
    first.reset();
    EXPECT_TRUE(WindowLock(file).held());
}

TEST(WindowLock, ACrashedHolderHoldsNothing) {
    testing::TempFolder tmp;
    const fs::path file = tmp.path() / "window.lock";
    const pid_t child = ::fork();
    if (child == 0) {
        WindowLock lock(file);
        ::_exit(lock.held() ? 0 : 1);  // no destructors run: the end of a crash
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(WindowLock(file).held());
}

TEST(PeerIsUser, TheUserThePeerRunsAs) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(peerIsUser(pair[0], ::geteuid()));
    EXPECT_FALSE(peerIsUser(pair[0], ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(peerIsUser(-1, ::geteuid()));
}

// A listener that answers one connection with `answer` once it has read `expect` bytes.
class OneAnswer {
public:
    OneAnswer(const fs::path& path, std::string answer, std::size_t expect) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 1), 0);
        thread_ = std::thread([this, answer, expect] {
            const int c = ::accept(fd_, nullptr, nullptr);
            std::string got(expect, '\0');
            std::size_t n = 0;
            while (n < expect) {
                const ssize_t r = ::read(c, got.data() + n, expect - n);
                if (r <= 0) break;
                n += static_cast<std::size_t>(r);
            }
            received_ = got.substr(0, n);
            if (!answer.empty()) {
                EXPECT_EQ(::write(c, answer.data(), answer.size()), ssize_t(answer.size()));
            }
            ::close(c);
        });
    }
    ~OneAnswer() {
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    // What it was sent, once it has answered.
    std::string received() {
        thread_.join();
        return received_;
    }

private:
    int fd_ = -1;
    std::thread thread_;
    std::string received_;
};

TEST(HandOff, SendsTheRequestAndReadsTheAnswer) {
    testing::TempFolder tmp;
    const fs::path socket = tmp.path() / "s";
    const std::string request = handoff::openRequest("/x");
    OneAnswer reader(socket, "error The file /x does not exist\n", request.size());
    const HandOff h = handOff(socket, request, std::chrono::seconds(20));
    EXPECT_EQ(reader.received(), request);
    EXPECT_TRUE(h.answered) << h.why;
    EXPECT_EQ(h.answer, "error The file /x does not exist");
}

TEST(HandOff, NoAnswerFromAStaleSocketNoSocketOrAReaderThatHangsUp) {
    testing::TempFolder tmp;
    // What a reader that crashed leaves: a socket file that nobody listens on.
    const fs::path stale = tmp.path() / "stale";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    for (const fs::path& socket : {stale, tmp.path() / "none"}) {
        const HandOff h = handOff(socket, handoff::raiseRequest(), std::chrono::milliseconds(300));
        EXPECT_FALSE(h.answered);
        EXPECT_NE(h.why.find("cannot reach it"), std::string::npos) << h.why;
    }
    OneAnswer hangsUp(tmp.path() / "s", "", handoff::raiseRequest().size());
    const HandOff h = handOff(tmp.path() / "s", handoff::raiseRequest(), std::chrono::seconds(20));
    EXPECT_FALSE(h.answered);
    EXPECT_NE(h.why.find("without an answer"), std::string::npos) << h.why;
}

}  // namespace
}  // namespace zarvel
