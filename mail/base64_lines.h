#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Base64 decoded line by line: each line's characters join the one to three
// left over from the line before; whole groups of four are decoded at once.
class Base64LineDecoder {
public:
    // Characters outside the alphabet are skipped.
    void decodeLine(QByteArrayView line, QByteArray& out);
    // Decodes what is left, padded with "=" to a group of four.
    void finish(QByteArray& out);

private:
    void decodeGroups(QByteArrayView groups, QByteArray& out);
    QByteArray carry_;
};
