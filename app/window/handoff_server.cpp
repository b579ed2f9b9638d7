#include "app/window/handoff_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>

#include "app/core/failure.h"
#include "app/core/handoff_protocol.h"
#include "app/core/running_reader.h"

namespace zarvel::app {

HandoffServer::HandoffServer(const std::filesystem::path& socket, Handlers handlers,
                             QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {
    // Its owner holds the display's lock: a socket there is one that a reader left behind. What
    // is no socket is not removed (the listen, made private, would put its socket in its place).
    struct stat st {};
    if (::lstat(socket.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error_ = QStringLiteral("something that is no socket is in its place");
            return;
        }
        ::unlink(socket.c_str());
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(kConnections);
    connect(&server_, &QLocalServer::newConnection, this, &HandoffServer::accept);
    if (!server_.listen(QString::fromStdString(socket.string()))) error_ = server_.errorString();
}

HandoffServer::~HandoffServer() {
    server_.close();
}

void HandoffServer::accept() {
    while (QLocalSocket* connection = server_.nextPendingConnection()) {
        connection->setParent(this);
        connect(connection, &QLocalSocket::disconnected, connection, [this, connection] {
            received_.erase(connection);
            connection->deleteLater();
        });
        if (!peerIsUser(static_cast<int>(connection->socketDescriptor()), ::geteuid())) {
            connection->abort();
            continue;
        }
        if (static_cast<int>(received_.size()) >= kConnections) {
            finish(connection, handoff::refusedAnswer("busy"));
            continue;
        }
        received_[connection];
        auto* late = new QTimer(connection);
        late->setSingleShot(true);
        connect(late, &QTimer::timeout, connection,
                [this, connection] { finish(connection, handoff::refusedAnswer("too slow")); });
        late->start(kRequestTime);
        connect(connection, &QLocalSocket::readyRead, connection,
                [this, connection] { read(connection); });
        read(connection);
    }
}

void HandoffServer::read(QLocalSocket* connection) {
    const auto it = received_.find(connection);
    if (it == received_.end()) return;
    // No more than a request can be, however much was sent.
    it->second +=
        connection->read(static_cast<qint64>(handoff::kMostRequestBytes) + 1 - it->second.size());
    const handoff::Request request = handoff::parseRequest(
        {it->second.constData(), static_cast<std::size_t>(it->second.size())});
    switch (request.kind) {
        case handoff::Request::Kind::Incomplete:
            return;
        case handoff::Request::Kind::Refused:
            finish(connection, handoff::refusedAnswer(request.reason));
            return;
        case handoff::Request::Kind::Raise:
            finish(connection, handoff::okAnswer());
            if (handlers_.raise) handlers_.raise();
            return;
        case handoff::Request::Kind::Open:
            try {
                if (handlers_.open) handlers_.open(request.collection);
                finish(connection, handoff::okAnswer());
            } catch (const Failure& e) {
                finish(connection, handoff::errorAnswer(e.what()));
            }
            return;
    }
}

void HandoffServer::finish(QLocalSocket* connection, const std::string& answer) {
    received_.erase(connection);
    // Nothing more is read from it.
    disconnect(connection, &QLocalSocket::readyRead, nullptr, nullptr);
    for (QTimer* timer : connection->findChildren<QTimer*>()) timer->stop();
    connection->write(answer.data(), static_cast<qint64>(answer.size()));
    connection->disconnectFromServer();
}

}  // namespace zarvel::app
