#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text of `bytes` in `charset` (ISO-8859-1 when empty or unknown), cut
// into lines at CR LF, lone CR and lone LF. A break at the very end gives no
// empty last line; a U+0000 ends the text.
QStringList bytesToLines(const QByteArray& bytes, const QString& charset);
