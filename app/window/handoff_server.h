#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <QByteArray>
#include <QLocalServer>
#include <QObject>

class QLocalSocket;
class QTimer;

namespace zarvel::app {

// Listens, for the reader that has the display's window, to the requests of a second `zarvel`
// (app/core/handoff_protocol.h) and hands them on. Outside input, kept small: at most
// kConnections connections at a time, each request whole within kRequestTime and at most
// handoff::kMostRequestBytes long, from a peer of this user alone; what is no request is
// refused with its reason, and nothing of it is acted on.
class HandoffServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnections = 4;
    static constexpr int kRequestTime = 2000;  // milliseconds

    struct Handlers {
        std::function<void()> raise;
        // A Failure it throws goes back as the request's error.
        std::function<void(const std::filesystem::path& collection)> open;
    };

    // Listens on `socket`, in place of the socket file a reader that ended left there.
    HandoffServer(const std::filesystem::path& socket, Handlers handlers,
                  QObject* parent = nullptr);
    ~HandoffServer() override;

    bool listening() const { return server_.isListening(); }
    // Why it does not listen.
    QString error() const { return error_; }

private:
    void accept();
    void read(QLocalSocket* connection);
    void finish(QLocalSocket* connection, const std::string& answer);

    Handlers handlers_;
    QLocalServer server_;
    QString error_;
    std::map<QLocalSocket*, QByteArray> received_;
};

}  // namespace zarvel::app
