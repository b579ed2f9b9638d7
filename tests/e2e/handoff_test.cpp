// The reader's socket for later runs on its display, as outside input: a request reaches its
// handler and is answered; what is no request is refused with its reason and never acted on;
// a slow request is cut off, and no more than four are read at a time. The stale socket of a
// reader that ended is replaced. A raise brings the window back.

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>

#include "app/core/failure.h"
#include "app/core/handoff_protocol.h"
#include "app/window/handoff_server.h"
#include "app/window/window_handoff.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

namespace fs = std::filesystem;

// A client of the socket that never blocks the event loop, which the server runs on.
class Client {
public:
    explicit Client(const fs::path& socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket.c_str());
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Client() { ::close(fd_); }

    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EAGAIN) {
                pump(10ms);
                continue;
            }
            if (n <= 0) return;  // the server has closed it
            sent += static_cast<std::size_t>(n);
        }
    }
    // The answer once the server has closed the connection; empty while it has not.
    std::optional<std::string> answer() {
        char buffer[1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                received_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return received_;
            return std::nullopt;
        }
    }
    std::string answerWithin(std::chrono::milliseconds time = 20s) {
        std::optional<std::string> a;
        waitUntil([&] { return (a = answer()).has_value(); }, time);
        return a.value_or("(none)");
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

// A server on a socket of its own that records what reached its handlers.
struct Served {
    QTemporaryDir folder;
    fs::path socket = fs::path(folder.path().toStdString()) / "window.socket";
    int raised = 0;
    std::vector<fs::path> opened;
    std::unique_ptr<app::HandoffServer> server;

    Served() {
        app::HandoffServer::Handlers handlers;
        handlers.raise = [this] { ++raised; };
        handlers.open = [this](const fs::path& collection) {
            if (collection.filename() == "gone.mdb")
                throw Failure("The file " + collection.string() + " does not exist");
            opened.push_back(collection);
        };
        server = std::make_unique<app::HandoffServer>(socket, handlers);
    }
};

}  // namespace

class HandoffTest : public QObject {
    Q_OBJECT

private slots:
    void aRequestReachesItsHandlerAndIsAnswered() {
        Served s;
        QVERIFY2(s.server->listening(), qPrintable(s.server->error()));
        {
            Client c(s.socket);
            c.send(handoff::raiseRequest());
            QCOMPARE(c.answerWithin(), std::string("ok\n"));
            QCOMPARE(s.raised, 1);
        }
        {
            Client c(s.socket);
            c.send(handoff::openRequest("/home/u/qa/qa.mdb"));
            QCOMPARE(c.answerWithin(), std::string("ok\n"));
            QCOMPARE(s.opened, std::vector<fs::path>{"/home/u/qa/qa.mdb"});
        }
        {
            Client c(s.socket);
            c.send(handoff::openRequest("/home/u/gone.mdb"));
            QCOMPARE(c.answerWithin(),
                     std::string("error The file /home/u/gone.mdb does not exist\n"));
        }
        // Sent in pieces, read whole.
        Client c(s.socket);
        const std::string request = handoff::raiseRequest();
        c.send(request.substr(0, 5));
        pump(100ms);
        c.send(request.substr(5));
        QCOMPARE(c.answerWithin(), std::string("ok\n"));
        QCOMPARE(s.raised, 2);
    }

    void whatIsNoRequestIsRefusedAndNotActedOn_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray header("zarvel-window 1\n");
        QTest::newRow("another protocol")
            << QByteArray("GET / HTTP/1.1\r\n\r\n") << QByteArray("refused not this protocol\n");
        QTest::newRow("an unknown command") << header + "quit\n"
                                            << QByteArray("refused an unknown command\n");
        QTest::newRow("two requests in one") << header + "raise\nraise\n"
                                             << QByteArray("refused bytes after the request\n");
        QTest::newRow("a relative path")
            << header + "open 5\nqa.db" << QByteArray("refused a path that is not absolute\n");
        QTest::newRow("a path too long") << header + "open 9999\n"
                                         << QByteArray("refused a path length out of range\n");
        QTest::newRow("more than a request can be")
            << header + "open 4096\n/" + QByteArray(64 * 1024, 'a')
            << QByteArray("refused too long\n");
    }

    void whatIsNoRequestIsRefusedAndNotActedOn() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        Served s;
        Client c(s.socket);
        c.send(bytes.toStdString());
        QCOMPARE(c.answerWithin(), answer.toStdString());
        QCOMPARE(s.raised, 0);
        QVERIFY(s.opened.empty());
    }

    void aSlowRequestIsCutOff() {
        Served s;
        Client c(s.socket);
        c.send("zarvel-window 1\nrai");
        QVERIFY(!c.answer());  // still waited for
        QCOMPARE(c.answerWithin(), std::string("refused too slow\n"));
        QCOMPARE(s.raised, 0);
    }

    void noMoreThanFourAreReadAtOnce() {
        Served s;
        std::vector<std::unique_ptr<Client>> waiting;
        for (int i = 0; i < app::HandoffServer::kConnections; ++i) {
            waiting.push_back(std::make_unique<Client>(s.socket));
            waiting.back()->send("zarvel-window 1\n");
        }
        pump(200ms);
        Client fifth(s.socket);
        fifth.send(handoff::raiseRequest());
        QCOMPARE(fifth.answerWithin(), std::string("refused busy\n"));
        QCOMPARE(s.raised, 0);
        // Once they are done, it is heard again.
        waiting.clear();
        pump(200ms);
        Client next(s.socket);
        next.send(handoff::raiseRequest());
        QCOMPARE(next.answerWithin(), std::string("ok\n"));
    }

    // What a reader that crashed leaves is replaced; a file that is no socket is not removed.
    void aStaleSocketIsReplacedAndAFileIsNot() {
        QTemporaryDir folder;
        const fs::path socket = fs::path(folder.path().toStdString()) / "window.socket";
        {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket.c_str());
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::close(fd);
        }
        int raised = 0;
        {
            app::HandoffServer server(socket, {[&] { ++raised; }, {}});
            QVERIFY2(server.listening(), qPrintable(server.error()));
            Client c(socket);
            c.send(handoff::raiseRequest());
            QCOMPARE(c.answerWithin(), std::string("ok\n"));
            QCOMPARE(raised, 1);
        }
        const fs::path file = fs::path(folder.path().toStdString()) / "a.file";
        QFile made(QString::fromStdString(file.string()));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        app::HandoffServer server(file, {});
        QVERIFY(!server.listening());
        QVERIFY(fs::is_regular_file(file));
    }

    // The socket is the user's alone.
    void theSocketIsPrivate() {
        Served s;
        struct stat st {};
        QCOMPARE(::stat(s.socket.c_str(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_mode & 077, 0u);
    }

    void aRaiseBringsTheWindowBack() {
        ReaderHarness h;
        QVERIFY(h.start());
        QTemporaryDir folder;
        const fs::path socket = fs::path(folder.path().toStdString()) / "window.socket";
        app::HandoffServer server(socket, {[&] { app::raiseWindow(h.form()); }, {}});
        h.form().showMinimized();
        QVERIFY(waitUntil([&] { return h.form().isMinimized(); }));
        Client c(socket);
        c.send(handoff::raiseRequest());
        QCOMPARE(c.answerWithin(), std::string("ok\n"));
        QVERIFY(waitUntil([&] { return !h.form().isMinimized() && h.form().isActiveWindow(); }));
    }
};

ZARVEL_E2E_MAIN(HandoffTest)
#include "handoff_test.moc"
