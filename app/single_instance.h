#pragma once

#include "app/instance_request.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

// The per-user instance channel. A running Pendrake listens on a local socket
// named pendrake-instance-<uid>, in a folder only the user can enter; a second
// start finds it there and sends it one line: the uninstall message for "/U",
// or a request such as "show the reader".
// Either side talks only to a peer of the same user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int UninstallWord = 1026;

    explicit SingleInstance(QObject* parent = nullptr);

    // The channel's full path: in $XDG_RUNTIME_DIR when it is the user's own and
    // private, else in a folder "pendrake-<uid>" of the temporary folder,
    // created 0700; empty when that folder belongs to someone else.
    static QString serverName();
    // True when an instance of this user answers on the channel.
    static bool findRunning();
    // Sends the uninstall message with this word parameter to the running instance.
    static void postUninstall(int wordParam = UninstallWord);
    // Sends the request to the running instance; false when none took it.
    static bool postRequest(InstanceRequest request);

    // Starts listening; a socket left behind by a crashed instance is removed
    // first. False without a private folder for the channel.
    bool listen();

signals:
    // The uninstall message arrived, with its word parameter.
    void uninstallMessage(int wordParam);
    void requestReceived(InstanceRequest request);

private:
    void readRequest(class QLocalSocket* socket);

    QLocalServer server_;
};
