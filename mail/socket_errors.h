#pragma once

#include <QString>

// Socket failures are reported with the Windows Sockets numbering and texts
// ("Socket Error # 10061" CR LF "Connection refused."), whatever the platform.
constexpr int WsaHostNotFound = 11001;
constexpr int WsaTimedOut = 10060;

// The text for a Windows Sockets error code; empty for a code without one.
QString socketErrorText(int code);

// The Windows Sockets code for a POSIX errno value (an unknown value keeps its number).
int socketErrorFromErrno(int error);

// True for the codes that mean the peer or the network ended the connection.
bool isConnectionLostError(int code);
