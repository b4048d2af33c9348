#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// A small message as the benchmarks' mailboxes hold them: the header of a real
// delivery (an encoded sender, a date, a Message-ID) and a one-line text.
inline QByteArray sampleMessage(int number) {
    return QStringLiteral(
               "Return-Path: <sender%1@example.org>\r\n"
               "Received: from mail.example.org by mx.example.net; Tue, 3 Mar 2026 10:%2:00 +0100\r\n"
               "From: =?UTF-8?Q?J=C3=B6rg_Sender?= <sender%1@example.org>\r\n"
               "To: Reader <reader@example.net>\r\n"
               "Subject: Weekly report number %1\r\n"
               "Date: Tue, 3 Mar 2026 10:%2:00 +0100\r\n"
               "Message-ID: <%1.bench@example.org>\r\n"
               "MIME-Version: 1.0\r\n"
               "Content-Type: text/plain; charset=UTF-8\r\n"
               "\r\n"
               "Hello, this is message %1.\r\n")
        .arg(number)
        .arg(number % 60, 2, 10, QChar(u'0'))
        .toUtf8();
}
