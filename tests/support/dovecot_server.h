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
// Every IPv4 instance listens on an address of its own in 127.0.0.0/8
// (loopback only), so tests running in parallel all get the real ports. An
// IPv6 instance listens on ::1 only; as that address is one for all, it waits
// until no other test process holds ::1 (a lock file beside the temporary
// folder's) and keeps it until it stops. The ports:
//   plainPort()        110, offers STLS
//   implicitTlsPort()  995, TLS from the first byte
//   noStlsPort()       2110, a second server without TLS (no STLS in CAPA)
// start() throws std::runtime_error (with Dovecot's log) when a server cannot
// be started: tests fail, they never skip. Logins have no failure delay.
// The TLS server's certificate is self-signed unless the test asks for one
// issued by the harness's own authority (trusted through SSL_CERT_FILE), for
// host() or another address.
//
//   DovecotServer dovecot;
//   dovecot.addUser("anna", "secret");
//   dovecot.start();
//   dovecot.deliver("anna", "Subject: Hi\r\n\r\nHello\r\n");
//   client.setHost(dovecot.host()); client.setPort(dovecot.plainPort()); ...
class DovecotServer {
public:
    enum class Family { IPv4, IPv6 };

    explicit DovecotServer(Family family = Family::IPv4);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Self-signed for "localhost", or issued for an address (an IP SAN) by the test authority.
    enum class Certificate { SelfSigned, FromTestAuthority };

    // Runs the server inside the network namespace `netns` (one of `ip netns`),
    // listening on `address`, an address of that namespace, instead of on a
    // loopback address here. Before start().
    void runInNamespace(const QString& netns, const QString& address);

    void start();
    void stop();

    // Gives the TLS server a new key and a certificate of this kind (one from
    // the authority names `address`, by default host()): before start(), or
    // while it runs (it is then restarted with them).
    void useCertificate(Certificate kind, const QString& address = {});
    // The test authority's certificate (PEM), made with the first certificate it issues.
    QString authorityFile() const { return path("authority.pem"); }

    // "127.x.y.z", or "::1".
    QString host() const { return host_; }
    static constexpr quint16 plainPort() { return 110; }
    static constexpr quint16 implicitTlsPort() { return 995; }
    static constexpr quint16 noStlsPort() { return 2110; }

    // Adds a mailbox with a plain-text password (USER/PASS and AUTH PLAIN); a login may be added once.
    // Best before start(): once the server runs, it waits a second for Dovecot to see it.
    void addUser(const QString& login, const QString& password);
    // Offers XOAUTH2 and OAUTHBEARER too, checking each token at this
    // token server URL (Dovecot's oauth2 passdb). Before start().
    void useTokenServer(const QString& url) { tokenServerUrl_ = url; }
    // Adds a mailbox that signs in with OAuth2 tokens only (see OAuthTokenServer).
    void addTokenUser(const QString& login);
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
    void createMaildir(const QString& login);

    void claimAddress();

    QTemporaryDir dir_;
    Family family_;
    QString host_;
    QString netns_;
    int addressLock_ = -1;  // held while an IPv6 instance has ::1
    std::unique_ptr<QProcess> withTls_;
    std::unique_ptr<QProcess> withoutTls_;
    Certificate certificate_ = Certificate::SelfSigned;
    QString certificateAddress_;
    QString tokenServerUrl_;
    int delivered_ = 0;
};
