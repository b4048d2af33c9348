#pragma once

#include "mail/line_transport.h"

#include <QSet>
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

enum class TlsVersion { Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

// The settings copied into every TLS context.
struct TlsOptions {
    QSet<TlsVersion> versions{TlsVersion::Tls1_0};
    QString cipherList;  // empty: "AES:ALL:!aNULL:!eNULL:+RC4:@STRENGTH"

    // What the mail passes use: every version from TLS 1.0 to TLS 1.3.
    static TlsOptions forMailboxes();
};

// What a handshake showed of the server's certificate. The handshake itself
// never fails on it: whoever sends credentials decides what to trust.
struct ServerCertificate {
    // Its chain verifies against OpenSSL's default trust store (SSL_CERT_FILE
    // and SSL_CERT_DIR honoured) and it names the host (an address: an IP SAN).
    bool verified = false;
    // "sha256//" and the base64 SHA-256 of its public key (DER SubjectPublicKeyInfo),
    // which stays the same when the server renews its certificate with the same key.
    QString keyPin;
};

// The TLS transport: a plain transport while passThrough is true; turning
// passThrough off on an open connection runs the TLS client handshake over the
// socket, and from then on every read and write goes through TLS. Each open
// prepares a fresh context, each close releases the session and the context,
// so one object serves one connection after another.
class TlsTransport : public LineTransport {
public:
    TlsTransport() = default;
    ~TlsTransport() override;

    TlsOptions options;

    bool passThrough() const { return passThrough_; }
    // false on an open connection runs the handshake (TlsLibraryError
    // without a context, the handshake's own errors otherwise); on a closed
    // transport it only stores the value. The server name is sent (SNI) for a host name.
    // The handshake as a whole must end within the read time-out.
    void setPassThrough(bool passThrough);

    // The certificate of the last handshake.
    const ServerCertificate& serverCertificate() const { return serverCertificate_; }

    void close() override;

protected:
    void afterConnect() override;
    bool hasPendingData() const override;
    Received receive(char* buffer, int size) override;
    Received send(const char* data, int size) override;

private:
    void prepareContext();
    void startTls();
    void examineCertificate();
    Received failed(int result);

    bool passThrough_ = false;
    SSL_CTX* context_ = nullptr;
    SSL* session_ = nullptr;
    ServerCertificate serverCertificate_;
};
