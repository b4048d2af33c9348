#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QDBusVirtualObject;

// A real Secret Service for tests: a private D-Bus session bus and
// gnome-keyring-daemon's secrets component on it, its keyrings in a temporary
// folder, the login keyring (the default one) unlocked with a password of the
// test's own. The bus starts nothing by itself, so a keyring prompt (to
// unlock a locked keyring) fails at once, as one the user dismisses.
// start() throws std::runtime_error when a part cannot be started.
//
// A process keeps the first session bus its keyring client meets, so tests
// that use the keyring in-process share one service: inThisProcess(). Tests
// of other keyrings run the program with environment().
class SecretService {
public:
    enum class Kind {
        Unlocked,  // gnome-keyring-daemon with the login keyring unlocked
        Missing,   // a session bus without any Secret Service
        Silent,    // a Secret Service that takes every request and never answers (a hung daemon)
    };
    explicit SecretService(Kind kind = Kind::Unlocked);
    ~SecretService();
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    // The service this process's keyring clients use, started at the first call
    // and kept until the process ends.
    static SecretService& inThisProcess();

    QString busAddress() const { return busAddress_; }
    // The system environment on this service's bus, for the program under test.
    QProcessEnvironment environment() const;

    // Locks the login keyring, as a screen lock or the user does. A test cannot
    // unlock it again (that takes the user's answer to a prompt).
    void lock();

private:
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    QProcessEnvironment keyringEnvironment() const;
    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments);
    void startBus();
    void startKeyring();
    void startSilentService();

    QTemporaryDir dir_;
    QString busAddress_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> keyring_;
    std::unique_ptr<QDBusVirtualObject> silentService_;
};
