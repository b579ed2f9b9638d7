// A subject link's click in the desktop reader on the large collection: from the click to the
// filled page, less the fill timer's fixed second, against a bare Qt WebEngine window that
// loads the same start page and follows the same link. Both programs are driven from here
// through Qt WebEngine's remote debugging (the DevTools protocol on a loopback port): a link
// made in the page and clicked, once the window is at rest, then the page asked every few
// milliseconds whether it is done.
//   zarvel-bench-click --reader=PATH --bare=PATH --cli=PATH --large=DIR --work=DIR
//                      [--goal=SECONDS] [--suffix=S]
// --goal: the reader's time beyond the fill delay is held to it, in place of the ratio.
// The subject is the one with the most questions. The collection's search index is built first
// (zarvel-cli import, in the reader's cache): otherwise the reader builds it in the background
// during the rounds, as it does on a first start, and the figure measures that build.

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/support/bench_support.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr double kFillDelay = 1.0;

// A port that was free a moment ago.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        throw std::runtime_error("No free port");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

void sendAll(int s, const std::string& data) {
    for (std::size_t at = 0; at < data.size();) {
        const ssize_t n = ::send(s, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("The debugging connection closed");
        at += static_cast<std::size_t>(n);
    }
}

std::string receiveExactly(int s, std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::recv(s, out.data() + at, size - at, 0);
        if (n <= 0) throw std::runtime_error("The debugging connection closed");
        at += static_cast<std::size_t>(n);
    }
    return out;
}

// The list of pages, or nothing while the program does not answer yet.
std::string pageList(int port) {
    const int s = connectTo(port);
    if (s < 0) return {};
    std::string out;
    try {
        sendAll(s, "GET /json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        // The server keeps the connection: the body is as long as its header says.
        while (out.find("\r\n\r\n") == std::string::npos) out += receiveExactly(s, 1);
        const std::size_t body = out.find("\r\n\r\n") + 4;
        std::size_t length = 0;
        for (const char* name : {"Content-Length:", "content-length:"}) {
            const std::size_t at = out.find(name);
            if (at != std::string::npos && at < body)
                length = std::stoul(out.substr(at + std::strlen(name)));
        }
        if (out.size() < body + length) out += receiveExactly(s, body + length - out.size());
    } catch (const std::exception&) {
        out.clear();
    }
    ::close(s);
    return out;
}

// The value of a JSON string field after `from`.
std::string stringField(const std::string& json, const std::string& name, std::size_t from = 0) {
    const std::size_t at = json.find("\"" + name + "\"", from);
    if (at == std::string::npos) return {};
    const std::size_t open = json.find('"', json.find(':', at) + 1);
    const std::size_t close = json.find('"', open + 1);
    if (open == std::string::npos || close == std::string::npos) return {};
    return json.substr(open + 1, close - open - 1);
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One page's DevTools connection: expressions evaluated in the page, their values as JSON text.
class PageConnection {
public:
    PageConnection(int port, const std::string& path) : socket_(connectTo(port)) {
        if (socket_ < 0) throw std::runtime_error("Cannot reach the page's debugger");
        sendAll(socket_, "GET " + path +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Key: "
                             "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) head += receiveExactly(socket_, 1);
        if (head.find(" 101 ") == std::string::npos)
            throw std::runtime_error("The page's debugger refused: " + head.substr(0, 40));
    }
    ~PageConnection() { ::close(socket_); }
    PageConnection(const PageConnection&) = delete;
    PageConnection& operator=(const PageConnection&) = delete;

    // The result's JSON, from "result" on; empty when the page had no context for it. With
    // `awaitPromise`, the value the expression's promise settles to.
    std::string evaluate(const std::string& expression, bool awaitPromise = false) {
        const int id = ++lastId_;
        send("{\"id\":" + std::to_string(id) +
             ",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":" +
             jsonString(expression) + ",\"returnByValue\":true" +
             (awaitPromise ? ",\"awaitPromise\":true" : "") + "}}");
        const std::string mark = "\"id\":" + std::to_string(id) + ",";
        for (;;) {
            const std::string message = receive();
            if (message.find(mark) == std::string::npos &&
                message.find("\"id\":" + std::to_string(id) + "}") == std::string::npos)
                continue;  // an event, or an older answer
            if (message.find("\"error\"") != std::string::npos &&
                message.find("\"result\"") == std::string::npos)
                return {};
            return message;
        }
    }

private:
    // A text frame, masked as a client's must be (with a key of zeros, which leaves it as is).
    void send(const std::string& text) {
        std::string frame = "\x81";
        if (text.size() < 126) {
            frame += static_cast<char>(0x80 | text.size());
        } else {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>((text.size() >> 8) & 0xFF);
            frame += static_cast<char>(text.size() & 0xFF);
        }
        frame += std::string(4, '\0');
        sendAll(socket_, frame + text);
    }

    std::string receive() {
        std::string message;
        for (;;) {
            const std::string head = receiveExactly(socket_, 2);
            const auto b0 = static_cast<unsigned char>(head[0]);
            std::uint64_t size = static_cast<unsigned char>(head[1]) & 0x7F;
            if (size == 126) {
                const std::string ext = receiveExactly(socket_, 2);
                size = (std::uint64_t(static_cast<unsigned char>(ext[0])) << 8) |
                       static_cast<unsigned char>(ext[1]);
            } else if (size == 127) {
                const std::string ext = receiveExactly(socket_, 8);
                size = 0;
                for (const char c : ext) size = (size << 8) | static_cast<unsigned char>(c);
            }
            if (size > (64u << 20)) throw std::runtime_error("A debugger message too large");
            message += receiveExactly(socket_, static_cast<std::size_t>(size));
            if ((b0 & 0x0F) == 0x8) throw std::runtime_error("The page's debugger closed");
            if ((b0 & 0x80) != 0 && (b0 & 0x0F) != 0x9 && (b0 & 0x0F) != 0xA) return message;
            if ((b0 & 0x0F) == 0x9 || (b0 & 0x0F) == 0xA) message.clear();
        }
    }

    int socket_;
    int lastId_ = 0;
};

class Program {
public:
    Program(const std::vector<std::string>& argv, std::vector<std::string> env) {
        port_ = freePort();
        env.push_back("QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:" + std::to_string(port_));
        pid_ = zarvel::bench::startProcess(argv, env);
    }
    ~Program() {
        // Not once it has ended and been reaped: kill(-1) would reach every process of the user.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The page whose address holds `part`, once the program shows it.
    std::unique_ptr<PageConnection> page(const std::string& part) {
        const auto start = clock_type::now();
        while (clock_type::now() - start < std::chrono::seconds(90)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("The program ended without a page");
            }
            const std::string list = pageList(port_);
            for (std::size_t at = list.find("\"url\""); at != std::string::npos;
                 at = list.find("\"url\"", at + 1)) {
                const std::string url = stringField(list, "url", at);
                if (url.find(part) == std::string::npos) continue;
                // The entry's own socket address, in the same object.
                const std::size_t begin = list.rfind('{', at);
                const std::string ws = stringField(list, "webSocketDebuggerUrl", begin);
                const std::size_t path = ws.find('/', std::string("ws://").size());
                if (path != std::string::npos)
                    return std::make_unique<PageConnection>(port_, ws.substr(path));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("No page with " + part);
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Waits until the expression is true in the page; seconds since `since`.
double until(PageConnection& page, const std::string& expression, clock_type::time_point since) {
    for (;;) {
        const std::string r = page.evaluate(expression);
        if (r.find("\"value\":true") != std::string::npos)
            return std::chrono::duration<double>(clock_type::now() - since).count();
        if (clock_type::now() - since > std::chrono::seconds(60))
            throw std::runtime_error("The page never got there: " + expression);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

const std::string kFilled =
    "(function(){var c=document.getElementById('page_content');"
    "return !!c && c.innerHTML.length > 0;})()";

// Lets the page finish what its last load or fill left to do (pictures, painting), so that
// every click, on either side, lands on a window at rest, as a user's does: a moment, then
// until the page's main thread is idle.
void settle(PageConnection& page) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    page.evaluate(
        "new Promise(function (done) {"
        "  requestIdleCallback(function () { done(true); }, {timeout: 2000}); })",
        true);
}

// Clicks a link to the subject made in the page, and waits for `done` at its address.
double clickThrough(PageConnection& page, const std::string& subject, const std::string& done) {
    settle(page);
    const std::string target = "?id=" + subject;
    const std::string click =
        "(function(){var a=document.createElement('a');"
        "a.href=location.href.split('?')[0]+'" +
        target + "';document.body.appendChild(a);a.click();return true;})()";
    const auto start = clock_type::now();
    page.evaluate(click);
    return until(page,
                 "location.href.endsWith('" + target +
                     "') && document.readyState === "
                     "'complete' && " +
                     done,
                 start);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const zarvel::bench::Options options(argc, argv);
        zarvel::bench::setUp(options);
        const fs::path work = fs::absolute(options.path("work"));
        const fs::path runtime = work / "click-runtime";
        fs::remove_all(runtime);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        // The user's own window settings (a zoom, a size) stay out of the figure: the
        // configuration folder is the benchmark's own, empty at its start.
        const std::vector<std::string> env = {"XDG_CACHE_HOME=" + (work / "xdg-indexed").string(),
                                              "XDG_RUNTIME_DIR=" + runtime.string()};
        const std::string subject = zarvel::bench::biggestSubject(options.path("large"));
        zarvel::bench::importWithIndex(options.get("cli"), options.path("large"), env);
        // Nine rounds: on a loaded machine the median of five still swings by a tenth or two.
        constexpr int kRounds = 9;
        std::vector<double> ours;
        std::vector<double> theirs;
        {
            // A window of its own: never handed to a reader that runs on the display.
            Program reader({options.get("reader"), "--new-window", "--data", options.get("large")},
                           env);
            auto page = reader.page("mTemp.html");
            until(*page, kFilled, clock_type::now());
            Program bare({options.get("bare"), zarvel::bench::readerStartPage(runtime).string(),
                          (work / "click-bare.mark").string()},
                         env);
            auto barePage = bare.page("mTemp.html");
            until(*barePage, "document.readyState === 'complete'", clock_type::now());
            for (int r = 0; r < kRounds; ++r) {
                // In turns, which one first changing each round.
                for (int side = 0; side < 2; ++side) {
                    if ((side == 0) == (r % 2 == 0)) {
                        ours.push_back(clickThrough(*page, subject, kFilled) - kFillDelay);
                    } else {
                        theirs.push_back(clickThrough(*barePage, subject, "true"));
                    }
                }
                std::fprintf(stderr, "click_to_fill round %d: reader %.0f ms, bare %.0f ms\n", r,
                             ours.back() * 1e3, theirs.back() * 1e3);
            }
        }
        const double r = zarvel::bench::median(ours);
        const double b = zarvel::bench::median(theirs);
        char what[512];
        std::snprintf(what, sizeof what,
                      "the reader from a click on a link to subject %s to the filled page %.0f ms, "
                      "less the %.0f s fill delay; a bare Qt WebEngine window following the same "
                      "link %.0f ms; medians of %d in turns",
                      subject.c_str(), r * 1e3, kFillDelay, b * 1e3, kRounds);
        const std::string goal = options.get("goal", "");
        if (!goal.empty()) {
            char ratio[48];
            std::snprintf(ratio, sizeof ratio, "; ratio %.2f", r / b);
            return zarvel::bench::printLimit("click_to_fill", r, std::stod(goal), "s",
                                             what + std::string(ratio))
                       ? 0
                       : 1;
        }
        return zarvel::bench::printFigure("click_to_fill", {{"", r / b}}, 1.5, what, true) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-click: %s\n", e.what());
        return 2;
    }
}
