#pragma once

#include <QString>
#include <stdexcept>

// Base of every connection-layer failure; each carries a fixed English message.
class EIdException : public std::runtime_error {
public:
    explicit EIdException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A failure callers are expected to meet in normal operation (the peer closed).
class EIdSilentException : public EIdException {
    using EIdException::EIdException;
};

// Declares an exception class whose default message is its fixed text.
#define PENDRAKE_ID_EXCEPTION(Name, Parent, Text) \
    class Name : public Parent { \
    public: \
        explicit Name(const QString& message = QStringLiteral(Text)) : Parent(message) {} \
    };

// Connection and line transport.
PENDRAKE_ID_EXCEPTION(EIdConnectTimeout, EIdException, "Connect timed out.")
PENDRAKE_ID_EXCEPTION(EIdConnectException, EIdException, "")
PENDRAKE_ID_EXCEPTION(EIdReadTimeout, EIdException, "Read timed out.")
PENDRAKE_ID_EXCEPTION(EIdConnClosedGracefully, EIdSilentException, "Connection Closed Gracefully.")
PENDRAKE_ID_EXCEPTION(EIdReadLnMaxLineLengthExceeded, EIdException, "Max line length exceeded.")
PENDRAKE_ID_EXCEPTION(EIdReadLnWaitMaxAttemptsExceeded, EIdException, "Max line read attempts exceeded.")
PENDRAKE_ID_EXCEPTION(EIdNotConnected, EIdException, "Not Connected")
PENDRAKE_ID_EXCEPTION(EIdClosedSocket, EIdException, "Disconnected.")
PENDRAKE_ID_EXCEPTION(EIdAlreadyConnected, EIdException, "Already connected.")
PENDRAKE_ID_EXCEPTION(EIdHostRequired, EIdException, "")
PENDRAKE_ID_EXCEPTION(EIdPortRequired, EIdException, "")

// A failed socket operation, with its Windows Sockets error code.
class EIdSocketError : public EIdException {
public:
    explicit EIdSocketError(int code);
    int LastError() const { return code_; }

private:
    int code_;
};

class EIdNotASocket : public EIdSocketError {
public:
    EIdNotASocket() : EIdSocketError(10038) {}
};

// Throws EIdNotASocket for code 10038 and EIdSocketError for every other code.
[[noreturn]] void RaiseSocketError(int code);

// POP3 replies and the TLS upgrade.
PENDRAKE_ID_EXCEPTION(EIdReplyPOP3Error, EIdException, "")
PENDRAKE_ID_EXCEPTION(EIdTLSClientTLSNegCmdFailed, EIdException, "Start SSL negotiation command failed.")
PENDRAKE_ID_EXCEPTION(EIdTLSClientTLSHandShakeFailed, EIdException, "SSL negotiation failed.")
PENDRAKE_ID_EXCEPTION(EIdTLSClientCanNotSetWhileConnected, EIdException,
                      "This value can not be set while the client is connected.")
PENDRAKE_ID_EXCEPTION(EIdTLSClientSSLIOHandlerRequred, EIdException, "SSL IOHandler is required for this setting")

// OpenSSL.
PENDRAKE_ID_EXCEPTION(EIdOpenSSLError, EIdException, "")
PENDRAKE_ID_EXCEPTION(EIdOpenSSLAPISSLError, EIdOpenSSLError, "")
PENDRAKE_ID_EXCEPTION(EIdOSSLCouldNotLoadSSLLibrary, EIdOpenSSLError, "Could not load SSL library.")
PENDRAKE_ID_EXCEPTION(EIdOSSLCreatingSessionError, EIdOpenSSLError, "Error creating SSL session.")
PENDRAKE_ID_EXCEPTION(EIdOSSLConnectError, EIdOpenSSLAPISSLError, "Error connecting with SSL.")
PENDRAKE_ID_EXCEPTION(EIdOSSLDataBindingError, EIdOpenSSLAPISSLError, "Error binding data to SSL socket.")
PENDRAKE_ID_EXCEPTION(EIdOSSLFDSetError, EIdOpenSSLAPISSLError, "Error setting File Descriptor for SSL")
PENDRAKE_ID_EXCEPTION(EIdOpenSSLAPICryptoError, EIdOpenSSLError, "")
PENDRAKE_ID_EXCEPTION(EIdOSSLUnderlyingCryptoError, EIdOpenSSLAPICryptoError, "")
PENDRAKE_ID_EXCEPTION(EIdOSSLCreatingContextError, EIdOpenSSLAPICryptoError, "Error creating SSL context.")
PENDRAKE_ID_EXCEPTION(EIdOSSLSettingCipherError, EIdOpenSSLError, "SetCipher failed.")

#undef PENDRAKE_ID_EXCEPTION

// A text that is not a decimal integer; deliberately not an EIdException, so
// callers that catch only connection failures let it through.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& text)
        : std::runtime_error(("'" + text + "' is not a valid integer value").toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
