#pragma once

// Whether the machine has a connection to the Internet. The check pass and the
// reader ask before they contact any server; tests put in their own answer.
class InternetConnection {
public:
    virtual ~InternetConnection() = default;
    virtual bool connected() = 0;
};

// Connected unless the platform positively reports no network: the network
// information backend's "disconnected" where one loads (an unknown state counts
// as connected, so a missing network service never silences the checks),
// otherwise any interface besides loopback that is up and has an address.
class PlatformInternetConnection final : public InternetConnection {
public:
    bool connected() override;
};
