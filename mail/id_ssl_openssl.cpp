#include "mail/id_ssl_openssl.h"

#include "mail/id_exception.h"
#include "mail/socket_errors.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

constexpr char kDefaultCipherList[] = "AES:ALL:!aNULL:!eNULL:+RC4:@STRENGTH";
constexpr int kHandshakeTimeoutMs = 30000;

// OpenSSL's one-line text for an error code (at most 159 characters).
QString ErrorText(unsigned long code) {
    char text[160];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

QString QueuedErrorText() { return ErrorText(ERR_get_error()); }

void SetSocketTimeouts(int socket, int milliseconds) {
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool IsAddressLiteral(const QString& host) {
    unsigned char address[16];
    const QByteArray latin = host.toLatin1();
    return inet_pton(AF_INET, latin.constData(), address) == 1 || inet_pton(AF_INET6, latin.constData(), address) == 1;
}

// Raises the failure of a handshake step the way its error kind asks.
template <typename StepError>
[[noreturn]] void RaiseStepFailure(SSL* session, int result) {
    const StepError step;
    const int kind = SSL_get_error(session, result);
    const int savedErrno = errno;
    const unsigned long queued = ERR_peek_error();
    if (kind == SSL_ERROR_SSL || (kind == SSL_ERROR_SYSCALL && queued != 0))
        throw EIdOSSLUnderlyingCryptoError(step.message() + "\r\n" + QueuedErrorText());
    if (kind == SSL_ERROR_SYSCALL && result == 0) throw StepError(step.message() + "\r\nEOF was observed that violates the protocol");
    if (kind == SSL_ERROR_SYSCALL && savedErrno != 0) {
        const int code = (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) ? WsaTimedOut : SocketErrorFromErrno(savedErrno);
        RaiseSocketError(code);
    }
    throw StepError(step.message() + "\r\n" + ErrorText(ERR_PACK(ERR_LIB_SSL, 0, kind)));
}

}  // namespace

TIdSSLOptions TIdSSLOptions::ForMailboxes() {
    TIdSSLOptions options;
    options.Mode = sslmClient;
    options.Method = sslvSSLv23;
    options.SSLVersions = {sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2, sslvTLSv1_3};
    return options;
}

TIdSSLIOHandlerSocketOpenSSL::~TIdSSLIOHandlerSocketOpenSSL() { Close(); }

void TIdSSLIOHandlerSocketOpenSSL::AfterConnect() {
    try {
        PrepareContext();
    } catch (const EIdOSSLCouldNotLoadSSLLibrary&) {
        // Without the library a plain connection still works; the handshake fails later.
        if (!passThrough_) throw;
    }
    if (!passThrough_) StartTLS();
}

void TIdSSLIOHandlerSocketOpenSSL::PrepareContext() {
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
        throw EIdOSSLCouldNotLoadSSLLibrary();
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) throw EIdOSSLCreatingContextError();
    // SSL 2.0 and 3.0 no longer exist in the library; TLS 1.0 and 1.1 are
    // allowed where its security level lets them through.
    SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
    long options = 0;
    if (!SSLOptions.SSLVersions.contains(sslvTLSv1)) options |= SSL_OP_NO_TLSv1;
    if (!SSLOptions.SSLVersions.contains(sslvTLSv1_1)) options |= SSL_OP_NO_TLSv1_1;
    if (!SSLOptions.SSLVersions.contains(sslvTLSv1_2)) options |= SSL_OP_NO_TLSv1_2;
    if (!SSLOptions.SSLVersions.contains(sslvTLSv1_3)) options |= SSL_OP_NO_TLSv1_3;
    SSL_CTX_set_options(context_, options);
    SSL_CTX_set_mode(context_, SSL_MODE_AUTO_RETRY);
    // Reading the system's certificate store costs tens of milliseconds per
    // connection; it only matters once certificates are verified.
    if (SSLOptions.VerifyMode != 0) SSL_CTX_set_default_verify_paths(context_);
    const QByteArray ciphers = SSLOptions.CipherList.isEmpty() ? QByteArray(kDefaultCipherList) : SSLOptions.CipherList.toLatin1();
    if (SSL_CTX_set_cipher_list(context_, ciphers.constData()) != 1) throw EIdOSSLSettingCipherError();
    SSL_CTX_set_verify(context_, SSLOptions.VerifyMode, nullptr);
    if (SSLOptions.VerifyMode != 0) SSL_CTX_set_verify_depth(context_, SSLOptions.VerifyDepth);
}

void TIdSSLIOHandlerSocketOpenSSL::SetPassThrough(bool passThrough) {
    if (passThrough == passThrough_) return;
    if (!passThrough && Opened() && Socket() >= 0) StartTLS();
    passThrough_ = passThrough;
}

void TIdSSLIOHandlerSocketOpenSSL::StartTLS() {
    if (!context_) throw EIdOSSLCouldNotLoadSSLLibrary();
    SetSocketTimeouts(Socket(), ReadTimeout > 0 ? ReadTimeout : kHandshakeTimeoutMs);
    ERR_clear_error();
    session_ = SSL_new(context_);
    if (!session_) throw EIdOSSLCreatingSessionError();
    if (SSL_set_ex_data(session_, 0, this) != 1) RaiseStepFailure<EIdOSSLDataBindingError>(session_, 0);
    if (SSL_set_fd(session_, Socket()) != 1) RaiseStepFailure<EIdOSSLFDSetError>(session_, 0);
    if (!IsAddressLiteral(Host)) SSL_set_tlsext_host_name(session_, Host.toUtf8().constData());
    const int result = SSL_connect(session_);
    if (result != 1) RaiseStepFailure<EIdOSSLConnectError>(session_, result);
    passThrough_ = false;
}

void TIdSSLIOHandlerSocketOpenSSL::Close() {
    if (session_) {
        // Once the peer's close has closed the socket, its number may already
        // belong to another file: the close alert must not be written there.
        if (Socket() >= 0) SSL_shutdown(session_);
        SSL_free(session_);
        session_ = nullptr;
    }
    if (context_) {
        SSL_CTX_free(context_);
        context_ = nullptr;
    }
    TIdIOHandlerStack::Close();
}

bool TIdSSLIOHandlerSocketOpenSSL::HasPendingData() const {
    return session_ && !passThrough_ && SSL_pending(session_) > 0;
}

TIdIOHandlerStack::Received TIdSSLIOHandlerSocketOpenSSL::Failed(int result) {
    const int kind = SSL_get_error(session_, result);
    const int savedErrno = errno;
    switch (kind) {
    case SSL_ERROR_ZERO_RETURN:
        return {0, 0};
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        // With the socket's own time-outs set, a wait that ran out arrives here.
        return {-1, WsaTimedOut};
    case SSL_ERROR_SYSCALL:
        if (ERR_peek_error() != 0) throw EIdOSSLUnderlyingCryptoError(QueuedErrorText());
        if (savedErrno == 0) return {0, 0};
        if (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) return {-1, WsaTimedOut};
        return {-1, SocketErrorFromErrno(savedErrno)};
    case SSL_ERROR_SSL:
        // The library reports a peer that closed without its close alert as an
        // error; like an end of file, it is a close by the peer.
        if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) return {0, 0};
        throw EIdOSSLUnderlyingCryptoError(QueuedErrorText());
    default:
        throw EIdOpenSSLAPISSLError(ErrorText(ERR_PACK(ERR_LIB_SSL, 0, kind)));
    }
}

TIdIOHandlerStack::Received TIdSSLIOHandlerSocketOpenSSL::Receive(char* buffer, int size) {
    if (passThrough_ || !session_) return TIdIOHandlerStack::Receive(buffer, size);
    ERR_clear_error();
    errno = 0;
    const int result = SSL_read(session_, buffer, size);
    return result > 0 ? Received{result, 0} : Failed(result);
}

TIdIOHandlerStack::Received TIdSSLIOHandlerSocketOpenSSL::Send(const char* data, int size) {
    if (passThrough_ || !session_) return TIdIOHandlerStack::Send(data, size);
    ERR_clear_error();
    errno = 0;
    const int result = SSL_write(session_, data, size);
    return result > 0 ? Received{result, 0} : Failed(result);
}
