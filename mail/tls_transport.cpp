#include "mail/tls_transport.h"

#include "mail/mail_error.h"
#include "mail/socket_address.h"
#include "mail/socket_errors.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QUrl>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <poll.h>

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

// The certificate folder with OpenSSL's hashed names ("5ad8a5d6.0"), the way
// Debian's ca-certificates keeps it; empty when it holds none.
QByteArray hashedCertificateFolder() {
    QByteArray folder = qgetenv(X509_get_default_cert_dir_env());
    if (folder.isEmpty()) folder = X509_get_default_cert_dir();
    if (folder.contains(':')) return {};  // a list: left to OpenSSL as a whole
    const auto isHashedName = [](const QString& name) {
        const qsizetype dot = name.indexOf(u'.');
        if (dot != 8 || name.size() == 9) return false;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const QChar c = name[i];
            const bool fits = i < 8 ? (c.isDigit() || (c >= u'a' && c <= u'f')) : (i == 8 || c.isDigit());
            if (!fits) return false;
        }
        return true;
    };
    QDirIterator entries(QString::fromLocal8Bit(folder), QDir::Files | QDir::System);
    while (entries.hasNext())
        if (isHashedName(entries.nextFileInfo().fileName())) return folder;
    return {};
}

// Trusted authorities as OpenSSL finds them by default. A hashed folder is
// looked up only for the authorities a chain names; the bundle file would be
// read whole, some 20 ms of every start, so it is read only when named in
// SSL_CERT_FILE or when there is no such folder.
void addDefaultTrustPaths(X509_STORE* store) {
    const QByteArray folder =
        qEnvironmentVariableIsSet(X509_get_default_cert_file_env()) ? QByteArray() : hashedCertificateFolder();
    if (folder.isEmpty() || !X509_STORE_load_path(store, folder.constData())) X509_STORE_set_default_paths(store);
}

// OpenSSL's default trust store, set up once for each place it is read from and
// shared by every context: reading it takes longer than a whole local session.
X509_STORE* defaultTrustStore() {
    static std::mutex mutex;
    static X509_STORE* store = nullptr;
    static QByteArray loadedFrom;
    const QByteArray from =
        qgetenv(X509_get_default_cert_file_env()) + '\n' + qgetenv(X509_get_default_cert_dir_env());
    std::lock_guard lock(mutex);
    if (!store || from != loadedFrom) {
        X509_STORE_free(store);
        store = X509_STORE_new();
        if (store) addDefaultTrustPaths(store);
        loadedFrom = from;
    }
    return store;
}

QString publicKeyPin(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    if (length <= 0) return {};
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(der, length), QCryptographicHash::Sha256);
    OPENSSL_free(der);
    return QStringLiteral("sha256//") + QString::fromLatin1(digest.toBase64());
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
    if (X509_STORE* store = defaultTrustStore()) SSL_CTX_set1_cert_store(context_, store);
    const QByteArray ciphers = options.cipherList.isEmpty() ? QByteArray(kDefaultCipherList) : options.cipherList.toLatin1();
    if (SSL_CTX_set_cipher_list(context_, ciphers.constData()) != 1) throw TlsCipherError();
    // The chain is verified all the same; its result is kept for the caller to judge.
    SSL_CTX_set_verify(context_, SSL_VERIFY_NONE, nullptr);
}

void TlsTransport::setPassThrough(bool passThrough) {
    if (passThrough == passThrough_) return;
    if (!passThrough && opened() && socket() >= 0) startTls();
    passThrough_ = passThrough;
}

void TlsTransport::startTls() {
    if (!context_) throw TlsLibraryError();
    serverCertificate_ = {};
    // Non-blocking from here on: every wait of the handshake and of each record
    // goes through waitForSocket, with its deadline and the network wait hook.
    fcntl(socket(), F_SETFL, fcntl(socket(), F_GETFL) | O_NONBLOCK);
    ERR_clear_error();
    session_ = SSL_new(context_);
    if (!session_) throw TlsSessionError();
    if (SSL_set_ex_data(session_, 0, this) != 1) raiseStepFailure<TlsDataBindingError>(session_, 0);
    if (SSL_set_fd(session_, socket()) != 1) raiseStepFailure<TlsSocketBindingError>(session_, 0);
    // An address is matched against the certificate's IP addresses, byte for
    // byte; only a name is sent (SNI), as RFC 6066 wants.
    if (const auto address = SocketAddress::fromLiteral(host, port)) {
        const QByteArray bytes = address->ipBytes();
        X509_VERIFY_PARAM_set1_ip(SSL_get0_param(session_), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  size_t(bytes.size()));
    } else {
        const QByteArray name = QUrl::toAce(host);
        SSL_set_tlsext_host_name(session_, name.constData());
        SSL_set1_host(session_, name.constData());
    }
    const QDeadlineTimer deadline(readTimeout > 0 ? readTimeout : kHandshakeTimeoutMs);
    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int result = SSL_connect(session_);
        if (result == 1) break;
        const int kind = SSL_get_error(session_, result);
        if (kind != SSL_ERROR_WANT_READ && kind != SSL_ERROR_WANT_WRITE)
            raiseStepFailure<TlsConnectError>(session_, result);
        if (!waitForSocket(kind == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, INT_MAX))
            raiseSocketError(WsaTimedOut);
    }
    examineCertificate();
    passThrough_ = false;
}

void TlsTransport::examineCertificate() {
    X509* certificate = SSL_get0_peer_certificate(session_);
    if (!certificate) throw TlsConnectError();
    serverCertificate_.verified = SSL_get_verify_result(session_) == X509_V_OK;
    serverCertificate_.keyPin = publicKeyPin(certificate);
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
        return {-1, WsaTimedOut, POLLIN};
    case SSL_ERROR_WANT_WRITE:
        return {-1, WsaTimedOut, POLLOUT};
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
