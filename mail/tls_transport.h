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
    int verifyMode = 0;  // 0: the server's certificate is not verified
    int verifyDepth = 0;
    QString cipherList;  // empty: "AES:ALL:!aNULL:!eNULL:+RC4:@STRENGTH"

    // What the mail passes use: every version from TLS 1.0 to TLS 1.3.
    static TlsOptions forMailboxes();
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
    void setPassThrough(bool passThrough);

    void close() override;

protected:
    void afterConnect() override;
    bool hasPendingData() const override;
    Received receive(char* buffer, int size) override;
    Received send(const char* data, int size) override;

private:
    void prepareContext();
    void startTls();
    Received failed(int result);

    bool passThrough_ = false;
    SSL_CTX* context_ = nullptr;
    SSL* session_ = nullptr;
};
