#include "qt/single_instance.h"

#include <QLocalSocket>

namespace tramor::qt {

namespace {

constexpr int kHandOverMs = 2000;

}  // namespace

RunningInstance::RunningInstance(const QString& socketPath, QObject* parent) : QObject(parent) {
    // The lock that makes this the running program is held, so a socket left
    // at the path belongs to a program that ended.
    QLocalServer::removeServer(socketPath);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            receive(socket);
        }
    });
}

void RunningInstance::receive(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        const QString text = QString::fromUtf8(socket->readAll());
        socket->deleteLater();
        emit requested(text.split('\n', Qt::SkipEmptyParts));
    });
}

bool RunningInstance::handOver(const QString& socketPath, const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kHandOverMs)) {
        return false;
    }
    socket.write(files.join('\n').toUtf8());
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(kHandOverMs);
}

}  // namespace tramor::qt
