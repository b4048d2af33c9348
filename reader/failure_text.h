#pragma once

#include <QString>

class MailError;

// A failure of the network layer as a person reads it, on one line: a socket
// error is its text ("Connection refused"), not "Socket Error # 10061"; a
// server's refusal is its own words without the response code in brackets
// ("Authentication failed"). Line breaks and a closing full stop go.
QString failureText(const MailError& error);
QString failureText(const QString& message);

// The failure with the mailbox it happened on: "Connection refused (Work)".
QString failureOf(const QString& mailbox, const MailError& error);
