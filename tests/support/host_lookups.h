#pragma once

#include "mail/host_resolver.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

// A host lookup of the test's own in place of the system resolver's, for the
// life of the object.
class ScopedHostLookup {
public:
    explicit ScopedHostLookup(HostLookup lookup) : previous_(replaceHostLookup(std::move(lookup))) {}
    ~ScopedHostLookup() { replaceHostLookup(std::move(previous_)); }
    ScopedHostLookup(const ScopedHostLookup&) = delete;
    ScopedHostLookup& operator=(const ScopedHostLookup&) = delete;

private:
    HostLookup previous_;
};

// An address literal with its port, for the tests' own lookups.
inline SocketAddress addressOf(const QString& literal, quint16 port) {
    return SocketAddress::fromLiteral(literal, port).value();
}

// A name that resolves to `addresses`, in that order; every other name to nothing.
inline HostLookup namedAddresses(const QByteArray& name, const std::vector<SocketAddress>& addresses) {
    return [name, addresses](const QByteArray& asked, quint16) {
        return asked == name ? addresses : std::vector<SocketAddress>();
    };
}

// A resolver that never answers until released (at the latest when the
// object goes): every lookup blocks its worker thread.
class HangingResolver {
public:
    HangingResolver() : lookup_(lookup()) {}
    ~HangingResolver() { release(); }

    void release() {
        std::lock_guard lock(gate_->mutex);
        gate_->released = true;
        gate_->changed.notify_all();
    }
    // Waits until every lookup that began has returned (after release()).
    void awaitReturns() {
        std::unique_lock lock(gate_->mutex);
        gate_->changed.wait(lock, [this] { return gate_->returned == gate_->begun; });
    }
    int lookupsBegun() const {
        std::lock_guard lock(gate_->mutex);
        return gate_->begun;
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int begun = 0;
        int returned = 0;
    };
    // The gate is shared: a worker still blocked when the test ends holds it too.
    HostLookup lookup() {
        return [gate = gate_](const QByteArray&, quint16) {
            std::unique_lock lock(gate->mutex);
            ++gate->begun;
            gate->changed.wait(lock, [&] { return gate->released; });
            ++gate->returned;
            gate->changed.notify_all();
            return std::vector<SocketAddress>();
        };
    }

    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    ScopedHostLookup lookup_;
};
