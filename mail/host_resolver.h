#pragma once

#include "mail/socket_address.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <vector>

// The addresses of `host` with `port`. An address literal (IPv4, or IPv6 with
// or without brackets) needs no lookup. A name is looked up in its IDNA ASCII
// form, for IPv6 and IPv4 alike, on a worker thread of its own, while the
// calling thread waits through the network wait hook as a connect does: the
// interface goes on and Quit ends the wait. A lookup that outlives its wait
// finishes on its own and is forgotten; at most 8 run at a time.
// Fails with SocketError 11001 ("Host not found.") for a name without
// addresses (or while 8 lookups still run), ConnectTimeoutError once
// `deadline` passes, ConnectionClosedError when the waits are cancelled or
// `interrupted` says so (a handler that ran during the wait closed the connection).
std::vector<SocketAddress> resolveHost(const QString& host, quint16 port, const QDeadlineTimer& deadline,
                                       const std::function<bool()>& interrupted = {});

// The blocking lookup that resolveHost runs on its worker thread: the
// addresses of an ASCII name, in the order to prefer them (none: the name
// does not resolve). By default the system resolver's (getaddrinfo).
using HostLookup = std::function<std::vector<SocketAddress>(const QByteArray& name, quint16 port)>;
// Puts `lookup` in place of the current one and returns that (tests: a name
// with two addresses, a resolver that never answers).
HostLookup replaceHostLookup(HostLookup lookup);
