#pragma once

#include "mail/line_transport.h"

#include <QString>
#include <memory>

// A blocking TCP client connection that exchanges text lines through its
// transport. Without a transport of the caller's, connect() makes a
// plain one itself (an implicit transport) and releases it when it fails or
// when the transport is replaced.
class Connection {
public:
    Connection() = default;
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    LineTransport* transport() const { return transport_; }
    // The caller keeps ownership of `transport` and frees it after its last use
    // (the connection never touches it again in its own destructor). Replacing a transport of the
    // caller's only detaches it (an open socket stays open); an implicit one is
    // freed. Setting the current transport again changes nothing.
    virtual void setTransport(LineTransport* transport);

    // True while the connection is open, or while unread data is still
    // buffered after the peer closed; probes the socket without waiting.
    bool connected();
    // With `notify` and while connected runs the protocol's farewell first;
    // then closes the transport whatever the farewell did (its exception
    // propagates after the close).
    void disconnect(bool notify = true);

protected:
    // The protocol's farewell (QUIT for POP3).
    virtual void notifyPeer() {}
    // Gives a new transport the connection's settings.
    virtual void initTransport(LineTransport&) {}
    void makeImplicitTransport();
    void releaseImplicitTransport();
    bool hasImplicitTransport() const { return implicitTransport_ != nullptr; }

private:
    LineTransport* transport_ = nullptr;
    std::unique_ptr<LineTransport> implicitTransport_;
};

// The client side: where to connect and how long to wait.
class TcpClient : public Connection {
public:
    const QString& host() const { return host_; }
    quint16 port() const { return port_; }
    int connectTimeout() const { return connectTimeout_; }
    int readTimeout() const { return readTimeout_; }
    int sessionTimeout() const { return sessionTimeout_; }
    // Each setter passes the value on to the current transport at once.
    void setHost(const QString& host);
    virtual void setPort(quint16 port);
    void setConnectTimeout(int milliseconds);
    void setReadTimeout(int milliseconds);
    // The longest a connection may last, from connect on; 0: no limit.
    void setSessionTimeout(int milliseconds);
    // A flag another thread sets to end this client's connections at once (see LineTransport).
    void setStopFlag(const std::atomic<bool>* flag);

    // Opens the connection: AlreadyConnectedError ("Already connected.") while
    // connected, HostRequiredError / PortRequiredError for an empty host or port 0,
    // then the transport's own failures. After any failure the transport is
    // closed and an implicit one released.
    virtual void connect();

protected:
    void initTransport(LineTransport& transport) override;

private:
    QString host_;
    quint16 port_ = 0;
    int connectTimeout_ = 0;
    int readTimeout_ = 0;
    int sessionTimeout_ = 0;
    const std::atomic<bool>* stopFlag_ = nullptr;
};
