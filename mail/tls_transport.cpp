#include "mail/tls_transport.h"

#include "mail/mail_error.h"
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
QString errorText(unsigned long code) {
    char text[160];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

QString queuedErrorText() { return errorText(ERR_get_error()); }

void setSocketTimeouts(int socket, int milliseconds) {
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool isAddressLiteral(const QString& host) {
    unsigned char address[16];
    const QByteArray latin = host.toLatin1();
    return inet_pton(AF_INET, latin.constData(), address) == 1 || inet_pton(AF_INET6, latin.constData(), address) == 1;
}

// Raises the failure of a handshake step the way its error kind asks.
template <typename StepError>
[[noreturn]] void raiseStepFailure(SSL* session, int result) {
    const StepError step;
    const int kind = SSL_get_error(session, result);
    const int savedErrno = errno;
    const unsigned long queued = ERR_peek_error();
    if (kind == SSL_ERROR_SSL || (kind == SSL_ERROR_SYSCALL && queued != 0))
        throw TlsCryptoError(step.message() + "\r\n" + queuedErrorText());
    if (kind == SSL_ERROR_SYSCALL && result == 0) throw StepError(step.message() + "\r\nEOF was observed that violates the protocol");
    if (kind == SSL_ERROR_SYSCALL && savedErrno != 0) {
        const int code = (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) ? WsaTimedOut : socketErrorFromErrno(savedErrno);
        raiseSocketError(code);
    }
    throw StepError(step.message() + "\r\n" + errorText(ERR_PACK(ERR_LIB_SSL, 0, kind)));
}

}  // namespace

TlsOptions TlsOptions::forMailboxes() {
    TlsOptions options;
    options.versions = {TlsVersion::Tls1_0, TlsVersion::Tls1_1, TlsVersion::Tls1_2, TlsVersion::Tls1_3};
    return options;
}

TlsTransport::~TlsTransport() { close(); }

void TlsTransport::afterConnect() {
    try {
        prepareContext();
    } catch (const TlsLibraryError&) {
        // Without the library a plain connection still works; the handshake fails later.
        if (!passThrough_) throw;
    }
    if (!passThrough_) startTls();
}

void TlsTransport::prepareContext() {
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
        throw TlsLibraryError();
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) throw TlsContextError();
    // SSL 2.0 and 3.0 no longer exist in the library; TLS 1.0 and 1.1 are
    // allowed where its security level lets them through.
    SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
    long disabled = 0;
    if (!options.versions.contains(TlsVersion::Tls1_0)) disabled |= SSL_OP_NO_TLSv1;
    if (!options.versions.contains(TlsVersion::Tls1_1)) disabled |= SSL_OP_NO_TLSv1_1;
    if (!options.versions.contains(TlsVersion::Tls1_2)) disabled |= SSL_OP_NO_TLSv1_2;
    if (!options.versions.contains(TlsVersion::Tls1_3)) disabled |= SSL_OP_NO_TLSv1_3;
    SSL_CTX_set_options(context_, disabled);
    SSL_CTX_set_mode(context_, SSL_MODE_AUTO_RETRY);
    // Reading the system's certificate store costs tens of milliseconds per
    // connection; it only matters once certificates are verified.
    if (options.verifyMode != 0) SSL_CTX_set_default_verify_paths(context_);
    const QByteArray ciphers = options.cipherList.isEmpty() ? QByteArray(kDefaultCipherList) : options.cipherList.toLatin1();
    if (SSL_CTX_set_cipher_list(context_, ciphers.constData()) != 1) throw TlsCipherError();
    SSL_CTX_set_verify(context_, options.verifyMode, nullptr);
    if (options.verifyMode != 0) SSL_CTX_set_verify_depth(context_, options.verifyDepth);
}

void TlsTransport::setPassThrough(bool passThrough) {
    if (passThrough == passThrough_) return;
    if (!passThrough && opened() && socket() >= 0) startTls();
    passThrough_ = passThrough;
}

void TlsTransport::startTls() {
    if (!context_) throw TlsLibraryError();
    setSocketTimeouts(socket(), readTimeout > 0 ? readTimeout : kHandshakeTimeoutMs);
    ERR_clear_error();
    session_ = SSL_new(context_);
    if (!session_) throw TlsSessionError();
    if (SSL_set_ex_data(session_, 0, this) != 1) raiseStepFailure<TlsDataBindingError>(session_, 0);
    if (SSL_set_fd(session_, socket()) != 1) raiseStepFailure<TlsSocketBindingError>(session_, 0);
    if (!isAddressLiteral(host)) SSL_set_tlsext_host_name(session_, host.toUtf8().constData());
    const int result = SSL_connect(session_);
    if (result != 1) raiseStepFailure<TlsConnectError>(session_, result);
    passThrough_ = false;
}

void TlsTransport::close() {
    if (session_) {
        // Once the peer's close has closed the socket, its number may already
        // belong to another file: the close alert must not be written there.
        if (socket() >= 0) SSL_shutdown(session_);
        SSL_free(session_);
        session_ = nullptr;
    }
    if (context_) {
        SSL_CTX_free(context_);
        context_ = nullptr;
    }
    LineTransport::close();
}

bool TlsTransport::hasPendingData() const {
    return session_ && !passThrough_ && SSL_pending(session_) > 0;
}

LineTransport::Received TlsTransport::failed(int result) {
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
        if (ERR_peek_error() != 0) throw TlsCryptoError(queuedErrorText());
        if (savedErrno == 0) return {0, 0};
        if (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) return {-1, WsaTimedOut};
        return {-1, socketErrorFromErrno(savedErrno)};
    case SSL_ERROR_SSL:
        // The library reports a peer that closed without its close alert as an
        // error; like an end of file, it is a close by the peer.
        if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) return {0, 0};
        throw TlsCryptoError(queuedErrorText());
    default:
        throw TlsApiError(errorText(ERR_PACK(ERR_LIB_SSL, 0, kind)));
    }
}

LineTransport::Received TlsTransport::receive(char* buffer, int size) {
    if (passThrough_ || !session_) return LineTransport::receive(buffer, size);
    ERR_clear_error();
    errno = 0;
    const int result = SSL_read(session_, buffer, size);
    return result > 0 ? Received{result, 0} : failed(result);
}

LineTransport::Received TlsTransport::send(const char* data, int size) {
    if (passThrough_ || !session_) return LineTransport::send(data, size);
    ERR_clear_error();
    errno = 0;
    const int result = SSL_write(session_, data, size);
    return result > 0 ? Received{result, 0} : failed(result);
}
