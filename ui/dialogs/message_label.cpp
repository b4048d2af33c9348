/*
 * Paints word-wrapped, horizontally centred text itself, centring it vertically only when it fits.
 */
#include "ui/dialogs/message_label.h"

#include <QPainter>

void MessageLabel::paintEvent(QPaintEvent*) {
    QString shown = text();
    // CRLF is replaced first so it makes one line break, not two; any lone CR then becomes a
    // break.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    const bool fits = fontMetrics().boundingRect(rect(), flags, shown).height() <= height();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), flags | (fits ? Qt::AlignVCenter : Qt::AlignTop), shown);
}
