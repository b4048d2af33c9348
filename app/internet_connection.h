#pragma once

#include <QString>

// Whether the machine has a connection to the Internet. The check pass and the
// reader ask before they contact any server; tests put in their own answer.
class InternetConnection {
public:
    virtual ~InternetConnection() = default;
    virtual bool connected() = 0;
};

// Connected unless the platform positively reports no network: the network
// information backend's "disconnected" where one loads (an unknown state counts
// as connected, so a missing network service never silences the checks), and
// only while no interface besides loopback is up with an address (a LAN or a
// namespace without a default route still reaches its servers).
class PlatformInternetConnection final : public InternetConnection {
public:
    bool connected() override;
};

// A server on this machine: a loopback address, "localhost" or a name under ".localhost".
bool isLoopbackHost(const QString& server);
