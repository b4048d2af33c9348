#include "app/single_instance.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray MessageName = "KestrinUninstall";
constexpr int AnswerTimeoutMs = 1000;
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
}

QString SingleInstance::serverName() {
    return QStringLiteral("TForm1a-Pendrake-%1").arg(::getuid());
}

bool SingleInstance::findRunning() {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    return socket.waitForConnected(AnswerTimeoutMs);
}

void SingleInstance::postUninstall(int wordParam) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(AnswerTimeoutMs)) return;
    socket.write(MessageName + ' ' + QByteArray::number(wordParam) + '\n');
    socket.waitForBytesWritten(AnswerTimeoutMs);
    socket.disconnectFromServer();
}

bool SingleInstance::listen() {
    QLocalServer::removeServer(serverName());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(serverName());
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QList<QByteArray> parts = socket->readLine(64).trimmed().split(' ');
        bool ok = false;
        const int word = parts.size() == 2 && parts[0] == MessageName ? parts[1].toInt(&ok) : 0;
        if (ok) emit uninstallMessage(word);
    }
    // A peer that never ends its line cannot make us buffer without bound.
    if (socket->bytesAvailable() > 64) socket->abort();
}
