#pragma once

#include "mail/id_io_handler.h"

#include <QString>
#include <memory>

// A blocking TCP client connection that exchanges text lines through its
// transport (IOHandler). Without a transport of the caller's, Connect makes a
// plain one itself (an implicit transport) and releases it when it fails or
// when the transport is replaced.
class TIdTCPConnection {
public:
    TIdTCPConnection() = default;
    virtual ~TIdTCPConnection();
    TIdTCPConnection(const TIdTCPConnection&) = delete;
    TIdTCPConnection& operator=(const TIdTCPConnection&) = delete;

    TIdIOHandlerStack* IOHandler() const { return ioHandler_; }
    // The caller keeps ownership of `handler` and frees it after its last use
    // (the connection never touches it again in its own destructor). Replacing a transport of the
    // caller's only detaches it (an open socket stays open); an implicit one is
    // freed. Setting the current transport again changes nothing.
    virtual void SetIOHandler(TIdIOHandlerStack* handler);

    // True while the connection is open, or while unread data is still
    // buffered after the peer closed; probes the socket without waiting.
    bool Connected();
    // With `notify` and while connected runs the protocol's farewell first;
    // then closes the transport whatever the farewell did (its exception
    // propagates after the close).
    void Disconnect(bool notify = true);

protected:
    // The protocol's farewell (QUIT for POP3).
    virtual void DisconnectNotifyPeer() {}
    // Gives a new transport the connection's settings.
    virtual void InitIOHandler(TIdIOHandlerStack&) {}
    void MakeImplicitIOHandler();
    void ReleaseImplicitIOHandler();
    bool HasImplicitIOHandler() const { return implicitIOHandler_ != nullptr; }

private:
    TIdIOHandlerStack* ioHandler_ = nullptr;
    std::unique_ptr<TIdIOHandlerStack> implicitIOHandler_;
};

// The client side: where to connect and how long to wait.
class TIdTCPClientCustom : public TIdTCPConnection {
public:
    const QString& Host() const { return host_; }
    quint16 Port() const { return port_; }
    int ConnectTimeout() const { return connectTimeout_; }
    int ReadTimeout() const { return readTimeout_; }
    // Each setter passes the value on to the current transport at once.
    void SetHost(const QString& host);
    virtual void SetPort(quint16 port);
    void SetConnectTimeout(int milliseconds);
    void SetReadTimeout(int milliseconds);

    // Opens the connection: EIdAlreadyConnected ("Already connected.") while
    // connected, EIdHostRequired / EIdPortRequired for an empty host or port 0,
    // then the transport's own failures. After any failure the transport is
    // closed and an implicit one released.
    virtual void Connect();

protected:
    void InitIOHandler(TIdIOHandlerStack& handler) override;

private:
    QString host_;
    quint16 port_ = 0;
    int connectTimeout_ = 0;
    int readTimeout_ = 0;
};
