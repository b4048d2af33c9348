#include "app/single_instance.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray MessageName = "KestrinUninstall";
const QByteArray RequestName = "PendrakeRequest";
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

namespace {
bool postLine(const QByteArray& line) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    if (!socket.waitForConnected(AnswerTimeoutMs)) return false;
    socket.write(line + '\n');
    const bool written = socket.waitForBytesWritten(AnswerTimeoutMs);
    socket.disconnectFromServer();
    return written;
}
}  // namespace

void SingleInstance::postUninstall(int wordParam) { postLine(MessageName + ' ' + QByteArray::number(wordParam)); }

bool SingleInstance::postRequest(InstanceRequest request) {
    return postLine(RequestName + ' ' + requestName(request).toLatin1());
}

bool SingleInstance::listen() {
    QLocalServer::removeServer(serverName());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(serverName());
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    QList<QByteArray> lines;
    while (socket->canReadLine()) lines << socket->readLine(64).trimmed();
    // A peer that never ends its line cannot make us buffer without bound.
    if (socket->bytesAvailable() > 64) socket->abort();
    // The socket is not touched after this: a request may open a window whose
    // event loop sees the peer hang up and the socket go.
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue;
        bool ok = false;
        const int word = parts[0] == MessageName ? parts[1].toInt(&ok) : 0;
        if (ok) emit uninstallMessage(word);
        const auto request = parts[0] == RequestName ? requestNamed(QString::fromLatin1(parts[1])) : std::nullopt;
        if (request) emit requestReceived(*request);
    }
}
