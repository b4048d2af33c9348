#pragma once

#include <QString>
#include <stdexcept>

// Base of every failure the mail code raises; each carries a fixed English message.
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The network layer's failures: connection, line transport, POP3 replies and TLS.
class NetworkError : public MailError {
    using MailError::MailError;
};

// Declares an exception class whose default message is its fixed text.
#define PENDRAKE_NETWORK_ERROR(Name, Parent, Text) \
    class Name : public Parent { \
    public: \
        explicit Name(const QString& message = QStringLiteral(Text)) : Parent(message) {} \
    };

// Connection and line transport.
PENDRAKE_NETWORK_ERROR(ConnectTimeoutError, NetworkError, "Connect timed out.")
PENDRAKE_NETWORK_ERROR(ReadTimeoutError, NetworkError, "Read timed out.")
PENDRAKE_NETWORK_ERROR(ConnectionClosedError, NetworkError, "Connection Closed Gracefully.")
PENDRAKE_NETWORK_ERROR(LineTooLongError, NetworkError, "Max line length exceeded.")
// The time allowed for a whole session ran out; the connection is closed.
PENDRAKE_NETWORK_ERROR(SessionTimeoutError, NetworkError, "Session timed out.")
PENDRAKE_NETWORK_ERROR(TooManyBlankLinesError, NetworkError, "Max line read attempts exceeded.")
PENDRAKE_NETWORK_ERROR(NotConnectedError, NetworkError, "Not Connected")
PENDRAKE_NETWORK_ERROR(AlreadyConnectedError, NetworkError, "Already connected.")
PENDRAKE_NETWORK_ERROR(HostRequiredError, NetworkError, "")
PENDRAKE_NETWORK_ERROR(PortRequiredError, NetworkError, "")

// A failed socket operation, with its Windows Sockets error code.
class SocketError : public NetworkError {
public:
    explicit SocketError(int code);
    int errorCode() const { return code_; }

private:
    int code_;
};

class NotASocketError : public SocketError {
public:
    NotASocketError() : SocketError(10038) {}
};

// Throws NotASocketError for code 10038 and SocketError for every other code.
[[noreturn]] void raiseSocketError(int code);

// POP3 replies and the TLS upgrade.
PENDRAKE_NETWORK_ERROR(ReplyError, NetworkError, "")
// A reply with more lines or bytes than any real server sends.
PENDRAKE_NETWORK_ERROR(ReplyTooLongError, NetworkError, "Max reply length exceeded.")
PENDRAKE_NETWORK_ERROR(HeaderTooLongError, NetworkError, "Max header length exceeded.")
PENDRAKE_NETWORK_ERROR(TooManyRefusalsError, NetworkError, "The server refused 20 commands in a row.")
PENDRAKE_NETWORK_ERROR(CertificateChangedError, NetworkError, "The server's certificate has changed.")
PENDRAKE_NETWORK_ERROR(StlsRefusedError, NetworkError, "Start SSL negotiation command failed.")
PENDRAKE_NETWORK_ERROR(TlsHandshakeError, NetworkError, "SSL negotiation failed.")
PENDRAKE_NETWORK_ERROR(SetWhileConnectedError, NetworkError,
                       "This value can not be set while the client is connected.")
PENDRAKE_NETWORK_ERROR(TlsTransportRequiredError, NetworkError, "SSL IOHandler is required for this setting")
PENDRAKE_NETWORK_ERROR(InvalidCredentialsError, NetworkError,
                       "The login or password holds a character that this sign-in method cannot send.")

// OpenSSL.
PENDRAKE_NETWORK_ERROR(TlsError, NetworkError, "")
PENDRAKE_NETWORK_ERROR(TlsApiError, TlsError, "")
PENDRAKE_NETWORK_ERROR(TlsLibraryError, TlsError, "Could not load SSL library.")
PENDRAKE_NETWORK_ERROR(TlsSessionError, TlsError, "Error creating SSL session.")
PENDRAKE_NETWORK_ERROR(TlsConnectError, TlsApiError, "Error connecting with SSL.")
PENDRAKE_NETWORK_ERROR(TlsDataBindingError, TlsApiError, "Error binding data to SSL socket.")
PENDRAKE_NETWORK_ERROR(TlsSocketBindingError, TlsApiError, "Error setting File Descriptor for SSL")
PENDRAKE_NETWORK_ERROR(TlsCryptoApiError, TlsError, "")
PENDRAKE_NETWORK_ERROR(TlsCryptoError, TlsCryptoApiError, "")
PENDRAKE_NETWORK_ERROR(TlsContextError, TlsCryptoApiError, "Error creating SSL context.")
PENDRAKE_NETWORK_ERROR(TlsCipherError, TlsError, "SetCipher failed.")

#undef PENDRAKE_NETWORK_ERROR

// A number in a reply that is not a count or size: not decimal, negative or too large.
class InvalidReplyError : public NetworkError {
public:
    explicit InvalidReplyError(const QString& text)
        : NetworkError("Invalid reply: '" + text + "' is not a valid integer value") {}
};

// The server's CAPA SASL line does not list the mechanism the mailbox signs in with.
class SaslNotOfferedError : public NetworkError {
public:
    explicit SaslNotOfferedError(const QString& mechanism)
        : NetworkError("The server does not offer " + mechanism + " sign-in (its CAPA SASL line lacks it).") {}
};

// A SASL mechanism asked for on a connection that is neither encrypted nor on this machine.
class SaslNeedsTlsError : public NetworkError {
public:
    explicit SaslNeedsTlsError(const QString& mechanism)
        : NetworkError(mechanism + " sign-in needs SSL, or a server on this machine.") {}
};

// The platform's file layer failed to create a file.
class FileCreateError : public MailError {
    using MailError::MailError;
};
