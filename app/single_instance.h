#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// The per-user instance channel. A running Pendrake listens on a local socket
// named after its main window's class and caption and the user id; a second
// start finds it there and, for "/U", sends it one uninstall request.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int UninstallWord = 1026;

    explicit SingleInstance(QObject* parent = nullptr);

    static QString serverName();
    // True when another instance answers on the channel.
    static bool findRunning();
    // Sends the uninstall message with this word parameter to the running instance.
    static void postUninstall(int wordParam = UninstallWord);

    // Starts listening; a socket left behind by a crashed instance is removed first.
    bool listen();

signals:
    // The uninstall message arrived, with its word parameter.
    void uninstallMessage(int wordParam);

private:
    void readRequest(class QLocalSocket* socket);

    QLocalServer server_;
};
