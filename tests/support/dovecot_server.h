#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real Dovecot POP3 server for integration tests, started and stopped by the
// test itself: its own configuration, state folder, self-signed certificate,
// passwd-file and Maildirs in a temporary folder. Needs root (it binds the
// POP3 ports and serves mail as the system user "mail").
//
// Every instance listens on an address of its own in 127.0.0.0/8 (loopback
// only), so tests running in parallel all get the real ports:
//   plainPort()        110, offers STLS
//   implicitTlsPort()  995, TLS from the first byte
//   noStlsPort()       2110, a second server without TLS (no STLS in CAPA)
// start() throws std::runtime_error (with Dovecot's log) when a server cannot
// be started: tests fail, they never skip. Logins have no failure delay.
// The TLS server's certificate is self-signed unless the test asks for one
// issued by the harness's own authority (trusted through SSL_CERT_FILE).
//
//   DovecotServer dovecot;
//   dovecot.addUser("anna", "secret");
//   dovecot.start();
//   dovecot.deliver("anna", "Subject: Hi\r\n\r\nHello\r\n");
//   client.setHost(dovecot.host()); client.setPort(dovecot.plainPort()); ...
class DovecotServer {
public:
    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Self-signed for "localhost", or issued for host() (an IP SAN) by the test authority.
    enum class Certificate { SelfSigned, FromTestAuthority };

    void start();
    void stop();

    // Gives the TLS server a new key and a certificate of this kind: before
    // start(), or while it runs (it is then restarted with them).
    void useCertificate(Certificate kind);
    // The test authority's certificate (PEM), made with the first certificate it issues.
    QString authorityFile() const { return path("authority.pem"); }

    QString host() const { return host_; }
    static constexpr quint16 plainPort() { return 110; }
    static constexpr quint16 implicitTlsPort() { return 995; }
    static constexpr quint16 noStlsPort() { return 2110; }

    // Adds a mailbox with a plain-text password; a login may be added once.
    // Best before start(): once the server runs, it waits a second for Dovecot to see it.
    void addUser(const QString& login, const QString& password);
    // Puts one message (its RFC 822 bytes) into the login's Maildir as new mail.
    void deliver(const QString& login, const QByteArray& message);
    // The messages currently stored for the login.
    int messageCount(const QString& login) const;
    // Dovecot's log so far (for failure messages).
    QString log() const;

private:
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    void writeConfig(const QString& name, bool tls, const QString& listeners) const;
    void makeCertificate();
    void launch(std::unique_ptr<QProcess>& process, const QString& config);
    void awaitGreeting(QProcess& process, quint16 port);
    QString maildir(const QString& login) const;

    QTemporaryDir dir_;
    QString host_;
    std::unique_ptr<QProcess> withTls_;
    std::unique_ptr<QProcess> withoutTls_;
    Certificate certificate_ = Certificate::SelfSigned;
    int delivered_ = 0;
};
