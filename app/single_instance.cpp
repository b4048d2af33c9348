#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray MessageName = "KestrinUninstall";
const QByteArray RequestName = "PendrakeRequest";
constexpr int AnswerTimeoutMs = 1000;

// A folder (not a link to one) of this user's that no one else may enter.
bool isPrivateFolderOfOurs(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// Where the channel lives; empty when no folder of the user's own can be had.
QString channelFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolderOfOurs(runtime)) return QFile::decodeName(runtime);
    // The temporary folder is shared: a folder someone else made there first is refused.
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/pendrake-%1").arg(::getuid()));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return {};
    if ((info.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0) return {};
    return QFile::decodeName(folder);
}

// Whether the process at the other end of a connected local socket runs as this user.
bool peerIsOurUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

// Connects to the running instance of this user; false when there is none.
bool connectToRunning(QLocalSocket& socket) {
    const QString name = SingleInstance::serverName();
    if (name.isEmpty()) return false;
    socket.connectToServer(name);
    return socket.waitForConnected(AnswerTimeoutMs) && peerIsOurUser(socket);
}
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            if (!peerIsOurUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
}

QString SingleInstance::serverName() {
    const QString folder = channelFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/pendrake-instance-%1").arg(::getuid());
}

bool SingleInstance::findRunning() {
    QLocalSocket socket;
    return connectToRunning(socket);
}

namespace {
bool postLine(const QByteArray& line) {
    QLocalSocket socket;
    if (!connectToRunning(socket)) return false;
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
    const QString name = serverName();
    if (name.isEmpty()) return false;
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(name);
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
