/*
 * Converts between wire bytes and QString without a codec: a 7-bit or Latin-1 reading of reply
 * bytes, and the reverse mapping from byte text.
 */
#include "mail/response_lines.h"

QString bytesAs7Bit(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) *out++ = static_cast<unsigned char>(byte) < 0x80 ? QChar(byte) : QChar(0xFFFD);
    return text;
}

QString bytesAs8Bit(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QByteArray byteTextToBytes(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    // For characters up to U+00FF this undoes bytesAs8Bit exactly.
    for (const QChar c : text) *out++ = c.unicode() <= 0xFF ? char(c.unicode()) : '?';
    return bytes;
}
