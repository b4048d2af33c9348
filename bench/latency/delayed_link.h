#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// A network namespace joined to this one by a veth pair, with a round trip
// of our choosing: at each end, iptables sends every packet arriving over the
// pair to an NFQUEUE queue, where a packet_delayer holds it for half the round
// trip. Packets are held where they arrive, not where they leave: a packet
// held on its way out still counts against its sender's socket, and TCP's
// small-queue limit would then throttle the sender far below the link.
// Without delayers the rules let packets pass at once. Needs root. Going, it
// stops the delayers, removes its rule here and deletes the namespace, which
// takes the veth pair and the namespace's rule with it; whatever runs in the
// namespace must have ended by then.
class DelayedLink {
public:
    explicit DelayedLink(const QString& delayer);
    ~DelayedLink();
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    QString netns() const { return netns_; }
    // The namespace's end of the pair; a program in the namespace reaches it over its loopback.
    QString remoteAddress() const { return remoteAddress_; }

    // Adds this round trip to the link; 0 takes the delay away.
    void setRoundTrip(double ms);
    // The median time of a TCP connect to the port of remoteAddress() now: one round trip.
    double connectMs(quint16 port) const;

private:
    void stopDelayers();
    std::unique_ptr<QProcess> startDelayer(const QStringList& prefix, quint16 queue, double ms) const;

    QString delayer_;
    QString netns_;
    QString remoteAddress_;
    QStringList localRule_;  // the rule in this namespace, as iptables takes it after -A or -D
    quint16 localQueue_;
    std::unique_ptr<QProcess> delayingIn_;   // packets arriving in the namespace
    std::unique_ptr<QProcess> delayingOut_;  // packets arriving here
};
