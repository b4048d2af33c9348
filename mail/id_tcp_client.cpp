/*
 * Stores the client's host, port and time-outs and copies them into whichever transport is
 * current, both when a setter runs and when a transport is attached or opened. Connect checks its
 * preconditions, creates a plain transport when none was set, refreshes its settings and opens it.
 * A failed open closes the transport and frees an implicit one, so the next Connect starts from
 * the same state. Disconnect uses a scope guard so the close follows the farewell even when the
 * farewell throws.
 */
#include "mail/id_tcp_client.h"

#include "mail/id_exception.h"

// An implicit transport closes with its release; a transport of the caller's
// closes when the caller frees it, which may already have happened.
TIdTCPConnection::~TIdTCPConnection() = default;

// The implicit transport is freed only after ioHandler_ already points elsewhere, so passing null
// leaves the connection with no transport at all; a new one receives the current settings at once.
void TIdTCPConnection::SetIOHandler(TIdIOHandlerStack* handler) {
    if (handler == ioHandler_) return;
    ioHandler_ = handler;
    implicitIOHandler_.reset();
    if (ioHandler_) InitIOHandler(*ioHandler_);
}

void TIdTCPConnection::MakeImplicitIOHandler() {
    implicitIOHandler_ = std::make_unique<TIdIOHandlerStack>();
    ioHandler_ = implicitIOHandler_.get();
    InitIOHandler(*ioHandler_);
}

void TIdTCPConnection::ReleaseImplicitIOHandler() {
    if (!implicitIOHandler_) return;
    implicitIOHandler_.reset();
    ioHandler_ = nullptr;
}

bool TIdTCPConnection::Connected() { return ioHandler_ && ioHandler_->Connected(); }

void TIdTCPConnection::Disconnect(bool notify) {
    struct CloseAfterwards {
        TIdIOHandlerStack* handler;
        ~CloseAfterwards() {
            if (handler && handler->Opened()) handler->Close();
        }
    };
    if (notify && Connected()) {
        // The guard's destructor also runs during unwinding, so a throwing DisconnectNotifyPeer
        // still closes an opened transport before its exception leaves.
        CloseAfterwards closer{ioHandler_};
        DisconnectNotifyPeer();
    } else if (ioHandler_ && ioHandler_->Opened()) {
        ioHandler_->Close();
    }
}

void TIdTCPClientCustom::SetHost(const QString& host) {
    host_ = host;
    if (IOHandler()) IOHandler()->Host = host;
}

void TIdTCPClientCustom::SetPort(quint16 port) {
    port_ = port;
    if (IOHandler()) IOHandler()->Port = port;
}

void TIdTCPClientCustom::SetConnectTimeout(int milliseconds) {
    connectTimeout_ = milliseconds;
    if (IOHandler()) IOHandler()->ConnectTimeout = milliseconds;
}

void TIdTCPClientCustom::SetReadTimeout(int milliseconds) {
    readTimeout_ = milliseconds;
    if (IOHandler()) IOHandler()->ReadTimeout = milliseconds;
}

void TIdTCPClientCustom::InitIOHandler(TIdIOHandlerStack& handler) {
    handler.Host = host_;
    handler.Port = port_;
    handler.ConnectTimeout = connectTimeout_;
    handler.ReadTimeout = readTimeout_;
}

void TIdTCPClientCustom::Connect() {
    if (Connected()) throw EIdAlreadyConnected();
    if (host_.isEmpty()) throw EIdHostRequired();
    if (port_ == 0) throw EIdPortRequired();
    if (!IOHandler()) MakeImplicitIOHandler();
    // Copied again here so a transport whose fields were changed after SetIOHandler still opens
    // with the client's host, port and time-outs.
    InitIOHandler(*IOHandler());
    try {
        IOHandler()->Open();
    } catch (...) {
        // Close runs before the release, because releasing an implicit transport frees the object
        // IOHandler() returns.
        IOHandler()->Close();
        ReleaseImplicitIOHandler();
        throw;
    }
}
