/*
 * Turns a check report into the tray icon's state and that state into a QIcon. The icon holds one
 * pixmap per tray size, loaded from resources. Only the Mail look gets a badge with the count
 * drawn on it.
 */
#include "app/tray_icon_look.h"

#include "ui/dialogs/skin.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int MaxShownCount = 99;
// Each size adds its own pixmap, so the tray can pick the one closest to the size it needs.
const int TraySizes[] = {16, 22, 32, 48, 64};
const QColor BadgeColour(220, 38, 38);

// A red badge with the count over the lower right of the picture, as wide as
// its text needs up to the picture's width; a long text gets a smaller font.
QPixmap withBadge(QPixmap picture, const QString& text) {
    const qreal size = picture.width();
    // At size 16 the badge is 8.96 px high, the font about 7 px (never below 6) and the padding
    // 2.24 px.
    const qreal height = size * 0.56;
    QFont font = Skin::arial(qMax(6, qRound(height * 0.82)), /*bold=*/true);
    const qreal padding = height * 0.25;
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    if (textWidth + 2 * padding > size)
        font.setPixelSize(qMax(5, int(font.pixelSize() * (size - 2 * padding) / textWidth)));
    // The badge is at least as wide as it is high (a circle for one digit) and never wider than
    // the picture.
    const qreal width = qBound(height, QFontMetricsF(font).horizontalAdvance(text) + 2 * padding, size);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The outline is one pixel up to size 24 and grows with the size above that, for example 2 px
    // at 48.
    const qreal outline = qMax(1.0, size / 24);
    // Inset by half the pen width, so the white stroke stays inside the picture's lower right
    // corner.
    const QRectF badge(size - width + outline / 2, size - height + outline / 2, width - outline, height - outline);
    painter.setPen(QPen(Qt::white, outline));
    painter.setBrush(BadgeColour);
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(badge, Qt::AlignCenter, text);
    return picture;
}

QString pictureName(TrayLook look, int size) {
    switch (look) {
    case TrayLook::NoMail: return QStringLiteral(":/icons/tray-no-mail-%1.png").arg(size);
    case TrayLook::Mail: return QStringLiteral(":/icons/pendrake-%1.png").arg(size);
    case TrayLook::Warning: return QStringLiteral(":/icons/tray-warning-%1.png").arg(size);
    }
    // An out-of-range look gives an empty name and so a null pixmap.
    return {};
}
}  // namespace

TrayIconState trayIconStateOf(const CheckReport& report) {
    // A warning carries count 0 even when other mailboxes have mail.
    if (report.anyFailed()) return {TrayLook::Warning, 0};
    const qint64 count = report.total();
    // A count of 0 gives the default NoMail state.
    return count > 0 ? TrayIconState{TrayLook::Mail, count} : TrayIconState{};
}

QString badgeText(qint64 count) {
    // 99 gives "99", and 100 or more gives "99+".
    return count > MaxShownCount ? QString::number(MaxShownCount) + u'+' : QString::number(count);
}

QIcon trayIconFor(const TrayIconState& state) {
    QIcon icon;
    for (const int size : TraySizes) {
        const QPixmap picture(pictureName(state.look, size));
        icon.addPixmap(state.look == TrayLook::Mail ? withBadge(picture, badgeText(state.count)) : picture);
    }
    return icon;
}
