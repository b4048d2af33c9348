#pragma once

#include "app/instance_request.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

// The per-user instance channel. A running Pendrake listens on a local socket
// named after its main window's class and caption and the user id; a second
// start finds it there and sends it one line: the uninstall message for "/U",
// or a request such as "show the reader".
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
    // Sends the request to the running instance; false when none took it.
    static bool postRequest(InstanceRequest request);

    // Starts listening; a socket left behind by a crashed instance is removed first.
    bool listen();

signals:
    // The uninstall message arrived, with its word parameter.
    void uninstallMessage(int wordParam);
    void requestReceived(InstanceRequest request);

private:
    void readRequest(class QLocalSocket* socket);

    QLocalServer server_;
};
