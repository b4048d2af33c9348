/*
 * Starts a private Secret Service for tests. The constructor makes home, data and runtime folders
 * in a temporary directory and starts dbus-daemon with a configuration that activates nothing.
 * Then, by Kind, it starts either gnome-keyring-daemon, unlocked through its standard input, or an
 * in-process object that takes the Secret Service name and answers nothing. Daemons are started
 * through launch(), which points them at those folders and has them sent SIGTERM when their parent
 * dies. startBus() runs first, since the later steps need busAddress_.
 */
#include "support/secret_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

namespace {

// This is written to gnome-keyring-daemon's standard input, which it reads as the login keyring's
// password when started with --unlock.
const QByteArray KeyringPassword = "pendrake-test-keyring";
const QString SecretsName = QStringLiteral("org.freedesktop.secrets");
const QString LoginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
// Each daemon gets this long to start and, for the keyring, to take its name.
constexpr int StartTimeoutMs = 10000;

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(("Secret Service: " + why).toStdString()); }

// A bus that activates no service: what is not started here is not there.
const char BusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Takes every call to every object and answers none.
class SwallowingObject : public QDBusVirtualObject {
public:
    // An empty introspection gives callers no interface to discover.
    QString introspect(const QString&) const override { return {}; }
    // Returning true claims every message as handled, so no error reply goes back and a caller
    // waits until its own timeout.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// The connection is named so the destructor can drop it, and the Secret Service name with it.
const QString SilentConnection = QStringLiteral("silent-secret-service");

}  // namespace

SecretService::SecretService(Kind kind) {
    // isValid() is false when the temporary folder could not be made.
    if (!dir_.isValid()) fail("no temporary folder");
    for (const char* folder : {"home", "data", "runtime"}) QDir().mkpath(path(folder));
    // The runtime folder is owner-only, as XDG_RUNTIME_DIR is expected to be. The bus also makes
    // its socket there.
    QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    startBus();
    // Kind::Missing stops after the bus, so nothing owns the Secret Service name.
    if (kind == Kind::Unlocked) startKeyring();
    if (kind == Kind::Silent) startSilentService();
}

SecretService::~SecretService() {
    // Disconnecting the named connection releases the name that the silent service holds.
    if (silentService_) QDBusConnection::disconnectFromBus(SilentConnection);
    // The keyring stops before the bus it uses. Each process gets 5 s after SIGTERM and is then
    // killed.
    for (std::unique_ptr<QProcess>* process : {&keyring_, &bus_}) {
        if (!*process) continue;
        (*process)->terminate();
        if (!(*process)->waitForFinished(5000)) (*process)->kill(), (*process)->waitForFinished(2000);
    }
}

SecretService& SecretService::inThisProcess() {
    // Never destroyed: a keyring client whose bus goes away ends its process.
    // The daemons end with the process (they are told when their parent dies).
    static SecretService* const service = [] {
        auto* started = new SecretService(Kind::Unlocked);
        // The address is set before any keyring client in this process connects, so the session
        // bus that Qt opens for those clients is this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", started->busAddress().toUtf8());
        return started;
    }();
    return *service;
}

QProcessEnvironment SecretService::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    return environment;
}

QProcessEnvironment SecretService::keyringEnvironment() const {
    QProcessEnvironment environment = this->environment();
    environment.insert("HOME", path("home"));
    environment.insert("XDG_DATA_HOME", path("data"));
    environment.insert("XDG_RUNTIME_DIR", path("runtime"));
    // Removing DISPLAY keeps the daemon away from any X display the test process has.
    environment.remove("DISPLAY");
    return environment;
}

std::unique_ptr<QProcess> SecretService::launch(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(keyringEnvironment());
    // Ends with the test process whatever way that ends.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, arguments);
    if (!process->waitForStarted(StartTimeoutMs)) fail("cannot run " + program + ": " + process->errorString());
    return process;
}

void SecretService::startBus() {
    QFile config(path("bus.conf"));
    // %1 becomes the runtime folder, where the unix:dir= listener puts the bus socket.
    if (!config.open(QIODevice::WriteOnly) || config.write(QString::fromLatin1(BusConfig).arg(path("runtime")).toUtf8()) < 0)
        fail("cannot write the bus configuration");
    config.close();
    // --print-address=1 writes the bus address as one line on standard output, which is read
    // below.
    bus_ = launch("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    if (!bus_->waitForReadyRead(StartTimeoutMs)) fail("dbus-daemon gave no address");
    busAddress_ = QString::fromUtf8(bus_->readLine()).trimmed();
}

void SecretService::startKeyring() {
    keyring_ = launch("gnome-keyring-daemon", {"--foreground", "--components=secrets", "--unlock"});
    // The password goes in before the polling below, since the name appears only once the daemon
    // has started.
    keyring_->write(KeyringPassword);
    keyring_->waitForBytesWritten(StartTimeoutMs);
    // Closing standard input marks the end of the password.
    keyring_->closeWriteChannel();
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, QStringLiteral("secret-service-probe"));
    // Polls every 50 ms for up to StartTimeoutMs. A daemon that exits first fails at once, with
    // whatever it wrote.
    for (int waited = 0; waited < StartTimeoutMs; waited += 50) {
        if (bus.interface()->isServiceRegistered(SecretsName)) return;
        if (keyring_->state() == QProcess::NotRunning)
            fail("gnome-keyring-daemon stopped: " + QString::fromLocal8Bit(keyring_->readAll()));
        QThread::msleep(50);
    }
    fail("gnome-keyring-daemon did not take the Secret Service's name");
}

void SecretService::startSilentService() {
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, SilentConnection);
    silentService_ = std::make_unique<SwallowingObject>();
    // SubPath makes the object take calls to every path under the root, so each object of the
    // service swallows its calls.
    if (!bus.registerVirtualObject(QStringLiteral("/"), silentService_.get(), QDBusConnection::SubPath) ||
        !bus.registerService(SecretsName))
        fail("cannot take the Secret Service's name: " + bus.lastError().message());
}

void SecretService::lock() {
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, QStringLiteral("secret-service-probe"));
    QDBusMessage call = QDBusMessage::createMethodCall(SecretsName, "/org/freedesktop/secrets",
                                                       "org.freedesktop.Secret.Service", "Lock");
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(LoginCollection)});
    // Any reply that is not an error counts as success. Its contents, the locked objects and any
    // prompt, are not checked.
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) fail("cannot lock the login keyring: " + reply.errorMessage());
}
