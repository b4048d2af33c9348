#pragma once

#include "mail/id_io_handler.h"

#include <QSet>
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

enum TIdSSLMode { sslmUnassigned, sslmClient, sslmServer, sslmBoth };
enum TIdSSLVersion { sslvSSLv2, sslvSSLv23, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2, sslvTLSv1_3 };

// The settings copied into every TLS context.
struct TIdSSLOptions {
    TIdSSLMode Mode = sslmUnassigned;
    TIdSSLVersion Method = sslvTLSv1;
    QSet<TIdSSLVersion> SSLVersions{sslvTLSv1};
    int VerifyMode = 0;  // 0: the server's certificate is not verified
    int VerifyDepth = 0;
    QString CipherList;  // empty: "AES:ALL:!aNULL:!eNULL:+RC4:@STRENGTH"

    // What the mail passes use: a client with the version-flexible method and
    // every version from SSL 3.0 (which the library no longer offers) to TLS 1.3.
    static TIdSSLOptions ForMailboxes();
};

// The TLS transport: a plain transport while PassThrough is true; turning
// PassThrough off on an open connection runs the TLS client handshake over the
// socket, and from then on every read and write goes through TLS. Each open
// prepares a fresh context, each close releases the session and the context,
// so one object serves one connection after another.
class TIdSSLIOHandlerSocketOpenSSL : public TIdIOHandlerStack {
public:
    TIdSSLIOHandlerSocketOpenSSL() = default;
    ~TIdSSLIOHandlerSocketOpenSSL() override;

    TIdSSLOptions SSLOptions;

    bool PassThrough() const { return passThrough_; }
    // false on an open connection runs the handshake (EIdOSSLCouldNotLoadSSLLibrary
    // without a context, the handshake's own errors otherwise); on a closed
    // transport it only stores the value. The server name is sent (SNI) for a host name.
    void SetPassThrough(bool passThrough);

    void Close() override;

protected:
    void AfterConnect() override;
    bool HasPendingData() const override;
    Received Receive(char* buffer, int size) override;
    Received Send(const char* data, int size) override;

private:
    void PrepareContext();
    void StartTLS();
    Received Failed(int result);

    bool passThrough_ = false;
    SSL_CTX* context_ = nullptr;
    SSL* session_ = nullptr;
};
