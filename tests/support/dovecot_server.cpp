/*
 * Runs two real Dovecot POP3 processes for integration tests, out of one temporary folder that
 * holds their configurations, keys, passwd-file, Maildirs and log. start() claims a listen
 * address, makes the key and certificate, creates the passwd-file, writes one configuration with
 * TLS and one without, launches both and waits until each answers "+OK". Anonymous helpers probe
 * ports by binding, read greetings, run openssl and hand files to the mail user. Users and
 * messages are plain files that Dovecot picks up itself. runInNamespace, useTokenServer and
 * useCertificate go before start(); useCertificate may also come later and then restarts the TLS
 * server.
 */
#include "support/dovecot_server.h"

#include "mail/socket_address.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The system user that owns mailboxes and delivered files; the static userdb serves mail with this
// name as both uid and gid.
const char* const kMailUser = "mail";

// Every setup failure becomes a std::runtime_error prefixed "Dovecot: ", so a test fails with the
// reason instead of skipping.
[[noreturn]] void fail(const QString& why) { throw std::runtime_error(("Dovecot: " + why).toStdString()); }

// Whether a TCP port can still be bound on `host` (nothing listens there).
// Connections of an earlier server that linger in TIME_WAIT do not count:
// Dovecot binds with SO_REUSEADDR, and so does the probe.
bool portFree(const QString& host, quint16 port) {
    const SocketAddress address = SocketAddress::fromLiteral(host, port).value();
    const int probe = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // A successful bind means nothing listens on the port; the probe is closed at once and never
    // listens itself.
    const bool free = ::bind(probe, address.get(), address.length()) == 0;
    ::close(probe);
    return free;
}

// Connects and reads the greeting; true once the server says "+OK".
bool greets(const QString& host, quint16 port) {
    const SocketAddress address = SocketAddress::fromLiteral(host, port).value();
    const int socket = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The one-second receive timeout caps each attempt, so the caller's loop still checks the
    // process state when a server accepts but stays silent.
    timeval limit{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Only the first three bytes are read, all of them (MSG_WAITALL); the rest of the greeting is
    // dropped with the socket.
    char greeting[3] = {};
    const bool ok = ::connect(socket, address.get(), address.length()) == 0 &&
                    ::recv(socket, greeting, sizeof greeting, MSG_WAITALL) == 3 && QByteArray(greeting, 3) == "+OK";
    ::close(socket);
    return ok;
}

// All three ports must be free on one address, because both servers of an instance listen on
// host_.
bool allPortsFree(const QString& host) {
    return portFree(host, DovecotServer::plainPort()) && portFree(host, DovecotServer::implicitTlsPort()) &&
           portFree(host, DovecotServer::noStlsPort());
}

// Runs a helper program to its end; no finish within 30 seconds or a non-zero exit throws with its
// standard error.
void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        fail(program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError()));
}

// Dovecot serves mailboxes as the mail user, so each folder and delivered file gets that user's
// uid and gid; an unknown user or a failed chown throws.
void giveToMailUser(const QString& path) {
    const passwd* user = getpwnam(kMailUser);
    if (!user || chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
        fail("cannot give " + path + " to the user " + kMailUser);
}

}  // namespace

DovecotServer::DovecotServer(Family family) : family_(family) {}

// Both servers stop before the lock descriptor closes, so ::1 stays claimed until they are gone.
DovecotServer::~DovecotServer() {
    stop();
    if (addressLock_ >= 0) ::close(addressLock_);
}

// The base and state folders carry `name`, so the two servers never share runtime folders; they
// share only the log. With a token server, %8 adds the token mechanisms and %9 puts the oauth2
// passdb after the passwd-file one.
void DovecotServer::writeConfig(const QString& name, bool tls, const QString& listeners) const {
    // Tokens are checked by the oauth2 passdb, after the passwd-file found no such user.
    QString tokens;
    if (!tokenServerUrl_.isEmpty()) {
        QFile oauth2(path("oauth2.conf"));
        const QString settings = "introspection_mode = post\nintrospection_url = " + tokenServerUrl_ +
                                 "\nusername_attribute = username\nactive_attribute = active\nactive_value = true\n";
        if (!oauth2.open(QIODevice::WriteOnly) || oauth2.write(settings.toUtf8()) < 0) fail("cannot write oauth2.conf");
        tokens = QStringLiteral("passdb {\n  driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = %1\n}\n")
                     .arg(oauth2.fileName());
    }
    // For example "tls" writes tls.conf, with base_dir <folder>/tls-run.
    QFile file(path(name + ".conf"));
    const QString config = QStringLiteral(
        "base_dir = %1/%2-run\n"
        "state_dir = %1/%2-state\n"
        "log_path = %1/dovecot.log\n"
        "listen = %3\n"
        "protocols = pop3\n"
        "ssl = %4\n"
        "%5"
        "disable_plaintext_auth = no\n"
        "auth_mechanisms = plain%8\n"
        "auth_failure_delay = 0\n"
        "auth_username_chars =\n"  // user names in any script
        "first_valid_uid = 1\n"
        "first_valid_gid = 1\n"
        "mail_location = maildir:~/Maildir\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/passwd\n}\n"
        "%9"
        "userdb {\n  driver = static\n  args = uid=%6 gid=%6 home=%1/mail/%u\n}\n"
        "service pop3-login {\n%7}\n"
        "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n")
        .arg(dir_.path(), name, host_, tls ? QStringLiteral("yes") : QStringLiteral("no"),
             tls ? QStringLiteral("ssl_cert = <%1/cert.pem\nssl_key = <%1/key.pem\n").arg(dir_.path()) : QString(),
             QString::fromLatin1(kMailUser), listeners,
             tokenServerUrl_.isEmpty() ? QString() : QStringLiteral(" xoauth2 oauthbearer"), tokens);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) fail("cannot write " + file.fileName());
}

void DovecotServer::start() {
    // QTemporaryDir reports whether it could create its folder.
    if (!dir_.isValid()) fail("no temporary folder");
    if (getuid() != 0) fail("the integration tests run as root (they bind ports 110 and 995)");
    // Dovecot's processes must reach the folder from their own users.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    // The address is claimed before the certificate is made, because an authority certificate
    // names host_ when no other address was given.
    claimAddress();

    makeCertificate();
    // Opening for append creates an empty passwd-file and keeps the users that addUser wrote
    // before start().
    QFile passwd(path("passwd"));
    if (!passwd.open(QIODevice::Append)) fail("cannot create the passwd-file");
    passwd.close();

    // The TLS server offers STLS on 110 (ssl = yes) and TLS from the first byte on 995.
    writeConfig("tls", true,
                QStringLiteral("  inet_listener pop3 {\n    port = %1\n  }\n"
                               "  inet_listener pop3s {\n    port = %2\n    ssl = yes\n  }\n")
                    .arg(plainPort())
                    .arg(implicitTlsPort()));
    // Port 0 turns off the second server's pop3s listener, so it listens on 2110 only, with ssl =
    // no and thus no STLS.
    writeConfig("plain", false,
                QStringLiteral("  inet_listener pop3 {\n    port = %1\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n")
                    .arg(noStlsPort()));
    // Both are launched before either is awaited, so they start side by side.
    launch(withTls_, path("tls.conf"));
    launch(withoutTls_, path("plain.conf"));
    // The TLS server is checked on its plain port only.
    awaitGreeting(*withTls_, plainPort());
    awaitGreeting(*withoutTls_, noStlsPort());
}

// Only records the values: claimAddress then keeps the address, and launch wraps Dovecot in `ip
// netns exec`. Must come before start().
void DovecotServer::runInNamespace(const QString& netns, const QString& address) {
    netns_ = netns;
    host_ = address;
}

void DovecotServer::claimAddress() {
    if (!netns_.isEmpty()) return;  // the namespace's address is its own
    // An exclusive flock blocks until any other test process holding ::1 closes its lock, which
    // its destructor does.
    if (family_ == Family::IPv6) {
        const QByteArray lockFile = QFile::encodeName(QDir::tempPath() + "/pendrake-dovecot-ipv6.lock");
        addressLock_ = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (addressLock_ < 0 || flock(addressLock_, LOCK_EX) != 0) fail("cannot lock " + QString(lockFile));
        host_ = QStringLiteral("::1");
        // The login processes of the previous holder's server may hold a port a moment longer.
        for (int waited = 0; waited < 5000 && !allPortsFree(host_); waited += 50) QThread::msleep(50);
        if (!allPortsFree(host_)) fail("the POP3 ports of ::1 are taken by a server outside the tests");
        return;
    }
    // IPv4: up to 50 random loopback addresses are tried, and the first with all three ports free
    // is kept.
    for (int attempt = 0; attempt < 50 && host_.isEmpty(); ++attempt) {
        const quint32 address = QRandomGenerator::global()->bounded(0x010000u, 0xFFFFFEu);
        const QString candidate = QStringLiteral("127.%1.%2.%3").arg(address >> 16).arg((address >> 8) & 0xFF).arg(address & 0xFF);
        if (allPortsFree(candidate)) host_ = candidate;
    }
    if (host_.isEmpty()) fail("no free loopback address for the POP3 ports");
}

void DovecotServer::makeCertificate() {
    // Shared openssl arguments: a self-signed X.509 request with a new P-256 EC key, unencrypted
    // (-nodes), valid for two days.
    const QStringList newKey{"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-days", "2"};
    if (certificate_ == Certificate::SelfSigned) {
        run("openssl", newKey + QStringList{"-subj", "/CN=localhost", "-keyout", path("key.pem"), "-out", path("cert.pem")});
        return;
    }
    // The authority is made once per folder and reused, so a certificate the test already trusts
    // stays valid across later useCertificate calls.
    if (!QFile::exists(authorityFile()))
        run("openssl", newKey + QStringList{"-subj", "/CN=Pendrake test authority", "-keyout", path("authority-key.pem"),
                                            "-out", authorityFile()});
    const QString address = certificateAddress_.isEmpty() ? host_ : certificateAddress_;
    run("openssl", newKey + QStringList{"-subj", "/CN=" + address, "-addext", "subjectAltName=IP:" + address, "-addext",
                                        "basicConstraints=critical,CA:FALSE", "-CA", authorityFile(), "-CAkey",
                                        path("authority-key.pem"), "-keyout", path("key.pem"), "-out", path("cert.pem")});
}

void DovecotServer::useCertificate(Certificate kind, const QString& address) {
    certificate_ = kind;
    certificateAddress_ = address;
    // Before start() only the choice is kept; start() then makes the certificate.
    if (!withTls_) return;
    makeCertificate();
    withTls_->terminate();
    if (!withTls_->waitForFinished(5000)) withTls_->kill(), withTls_->waitForFinished(2000);
    // The login processes of the old server may hold the port a moment longer.
    for (int waited = 0; waited < 5000 && !portFree(host_, plainPort()); waited += 50) QThread::msleep(50);
    // Only the TLS server restarts; the server without TLS keeps running.
    launch(withTls_, path("tls.conf"));
    awaitGreeting(*withTls_, plainPort());
}

// Replaces any earlier process object. Merged channels let awaitGreeting show stdout and stderr
// together, and -F keeps Dovecot in the foreground, so the QProcess tracks the server itself.
void DovecotServer::launch(std::unique_ptr<QProcess>& process, const QString& config) {
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList dovecot{"dovecot", "-F", "-c", config};
    // `ip netns exec` enters the namespace and becomes Dovecot, so stopping the process stops Dovecot.
    if (netns_.isEmpty())
        process->start(dovecot.first(), dovecot.mid(1));
    else
        process->start("ip", QStringList{"netns", "exec", netns_} + dovecot);
    if (!process->waitForStarted(5000)) fail("cannot run dovecot: " + process->errorString());
}

// Polls about every 50 ms for about ten seconds, plus each greeting's timeout; a server that exits
// early fails at once with its output and the log.
void DovecotServer::awaitGreeting(QProcess& process, quint16 port) {
    for (int waited = 0; waited < 10000; waited += 50) {
        if (greets(host_, port)) return;
        if (process.state() == QProcess::NotRunning)
            fail("stopped at start:\n" + QString::fromLocal8Bit(process.readAll()) + log());
        QThread::msleep(50);
    }
    fail("no greeting on port " + QString::number(port) + ":\n" + log());
}

void DovecotServer::stop() {
    // Both servers shut down side by side: each takes about a second.
    for (QProcess* process : {withTls_.get(), withoutTls_.get()})
        if (process) process->terminate();
    // A process that ignores terminate for five seconds is killed; reset pointers let launch start
    // it again and make a second stop() do nothing.
    for (std::unique_ptr<QProcess>* process : {&withTls_, &withoutTls_}) {
        if (!*process) continue;
        if (!(*process)->waitForFinished(5000)) (*process)->kill(), (*process)->waitForFinished(2000);
        process->reset();
    }
}

// For example "anna" gives <folder>/mail/anna/Maildir, the userdb home <folder>/mail/%u plus
// mail_location ~/Maildir.
QString DovecotServer::maildir(const QString& login) const { return path("mail/" + login + "/Maildir"); }

void DovecotServer::addUser(const QString& login, const QString& password) {
    QFile passwd(path("passwd"));
    if (!passwd.open(QIODevice::Append)) fail("cannot write the passwd-file");
    // For example "anna", "secret" appends "anna:{PLAIN}secret::::::", read with scheme=PLAIN.
    passwd.write((login + ":{PLAIN}" + password + "::::::\n").toUtf8());
    passwd.close();
    // Dovecot looks at a changed passwd-file at most once a second.
    if (withTls_) QThread::msleep(1100);
    createMaildir(login);
}

// A token user needs no passwd-file line; the oauth2 passdb signs it in.
void DovecotServer::addTokenUser(const QString& login) { createMaildir(login); }

void DovecotServer::createMaildir(const QString& login) {
    const QString home = path("mail/" + login);
    // The home, the Maildir and its new, cur and tmp folders are each made and handed to the mail
    // user.
    for (const QString& folder : {home, maildir(login), maildir(login) + "/new", maildir(login) + "/cur", maildir(login) + "/tmp"}) {
        QDir().mkpath(folder);
        giveToMailUser(folder);
    }
}

void DovecotServer::deliver(const QString& login, const QByteArray& message) {
    // With delivered_ 0 and process id 4242 the name is 1700000000.M0P4242.pendrake in new/; the
    // counter keeps names of one instance apart.
    const QString name = QStringLiteral("%1/new/%2.M%3P%4.pendrake")
                             .arg(maildir(login))
                             .arg(1700000000 + delivered_)
                             .arg(delivered_)
                             .arg(getpid());
    ++delivered_;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) fail("cannot deliver to " + name + ": " + file.errorString());
    file.close();
    giveToMailUser(name);
}

int DovecotServer::messageCount(const QString& login) const {
    int count = 0;
    // Counts the files in new and cur, messages not yet seen and those Dovecot has moved; tmp is
    // left out.
    for (const char* folder : {"/new", "/cur"}) count += int(QDir(maildir(login) + folder).entryList(QDir::Files).size());
    return count;
}

QString DovecotServer::log() const {
    QFile file(path("dovecot.log"));
    // Empty while Dovecot has not created its log.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
