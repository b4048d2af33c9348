/*
 * Connection points at its current transport and owns it only when connect() made it. TcpClient
 * keeps the endpoint, time-outs and stop flag, and initTransport copies them into the transport on
 * setTransport and again on connect(). Each setter also passes its one value on at once. Opening
 * runs connect() and then the transport's open(); closing runs disconnect(), whose farewell comes
 * before the close.
 */
#include "mail/tcp_client.h"

#include "mail/mail_error.h"

// An implicit transport closes with its release; a transport of the caller's
// closes when the caller frees it, which may already have happened.
Connection::~Connection() = default;

void Connection::setTransport(LineTransport* transport) {
    if (transport == transport_) return;
    transport_ = transport;
    // The implicit transport is freed only after the switch; a transport of the caller's is never
    // owned here, and nullptr leaves the connection without one.
    implicitTransport_.reset();
    if (transport_) initTransport(*transport_);
}

void Connection::makeImplicitTransport() {
    implicitTransport_ = std::make_unique<LineTransport>();
    transport_ = implicitTransport_.get();
    initTransport(*transport_);
}

void Connection::releaseImplicitTransport() {
    if (!implicitTransport_) return;
    implicitTransport_.reset();
    transport_ = nullptr;
}

bool Connection::connected() { return transport_ && transport_->connected(); }

void Connection::disconnect(bool notify) {
    // Its destructor runs when the block ends or unwinds, so a farewell that throws still closes
    // the transport.
    struct CloseAfterwards {
        LineTransport* transport;
        ~CloseAfterwards() {
            if (transport && transport->opened()) transport->close();
        }
    };
    if (notify && connected()) {
        CloseAfterwards closer{transport_};
        notifyPeer();
    } else if (transport_ && transport_->opened()) {
        transport_->close();
    }
}

void TcpClient::setHost(const QString& host) {
    host_ = host;
    if (transport()) transport()->host = host;
}

void TcpClient::setPort(quint16 port) {
    port_ = port;
    if (transport()) transport()->port = port;
}

void TcpClient::setConnectTimeout(int milliseconds) {
    connectTimeout_ = milliseconds;
    if (transport()) transport()->connectTimeout = milliseconds;
}

void TcpClient::setReadTimeout(int milliseconds) {
    readTimeout_ = milliseconds;
    if (transport()) transport()->readTimeout = milliseconds;
}

void TcpClient::setSessionTimeout(int milliseconds) {
    sessionTimeout_ = milliseconds;
    if (transport()) transport()->sessionTimeout = milliseconds;
}

void TcpClient::setStopFlag(const std::atomic<bool>* flag) {
    stopFlag_ = flag;
    if (transport()) transport()->stopRequested = flag;
}

void TcpClient::initTransport(LineTransport& transport) {
    transport.stopRequested = stopFlag_;
    transport.host = host_;
    transport.port = port_;
    transport.connectTimeout = connectTimeout_;
    transport.readTimeout = readTimeout_;
    transport.sessionTimeout = sessionTimeout_;
}

void TcpClient::connect() {
    if (connected()) throw AlreadyConnectedError();
    if (host_.isEmpty()) throw HostRequiredError();
    if (port_ == 0) throw PortRequiredError();
    if (!transport()) makeImplicitTransport();
    // This runs again even for a transport already set up, so it opens with the client's settings
    // whatever was written to its public fields since.
    initTransport(*transport());
    try {
        transport()->open();
    } catch (...) {
        transport()->close();
        releaseImplicitTransport();
        throw;
    }
}
