/*
 * Builds one button out of up to three labels on the parent window: two stacked pictures and an
 * optional caption. Clicks and pointer moves on any part are re-emitted as the button's own
 * signals. Highlighting, enabling and moving are applied to every part that exists.
 * SkinnedWindow::addButton turns the hovered signal into highlighting.
 */
#include "ui/dialogs/image_button.h"

#include "ui/dialogs/skin.h"

#include <QFile>

const QColor ImageButton::CaptionColour = Qt::black;
const QColor ImageButton::HoverCaptionColour = QColor(29, 78, 216);

namespace {

ClickableLabel* picturePart(QWidget* window, const QString& file, const QRect& place) {
    auto* part = new ClickableLabel(window);
    part->setPixmap(Skin::picture(file));
    part->setGeometry(place);
    return part;
}

// Each half is checked on its own: "<picture>-a" or "-b" is used when that file exists, otherwise
// the bare name. For example, "close" with no "close-a.png" shows "close.png" in both states.
QString pictureFile(const QString& picture, const char* half) {
    const QString paired = QStringLiteral("%1-%2").arg(picture, QLatin1String(half));
    return QFile::exists(Skin::picturePath(paired)) ? paired : picture;
}

}  // namespace

ImageButton::ImageButton(QWidget* window, const QString& picture, const QRect& pictures, const QRect& label)
    : normalPicture(picturePart(window, pictureFile(picture, "a"), pictures)),
      hoverPicture(picturePart(window, pictureFile(picture, "b"), pictures)),
      caption(label.isNull() ? nullptr : new ClickableLabel(window)) {
    // Both pictures share one rectangle, so the hidden one decides the state; highlighted() reads
    // it back from the normal picture.
    hoverPicture->hide();
    if (caption) {
        caption->setGeometry(label);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(Skin::verdana(12, true));
        Skin::setTextColour(caption, CaptionColour);
    }
    for (ClickableLabel* part : {normalPicture, hoverPicture, caption}) {
        if (!part) continue;
        part->setCursor(Qt::PointingHandCursor);
        part->setMouseTracking(true);
        connect(part, &ClickableLabel::clicked, this, &ImageButton::clicked);
        connect(part, &ClickableLabel::pointerMoved, this, &ImageButton::hovered);
    }
}

void ImageButton::setHighlighted(bool on) {
    normalPicture->setVisible(!on);
    hoverPicture->setVisible(on);
    if (caption) Skin::setTextColour(caption, on ? HoverCaptionColour : CaptionColour);
}

void ImageButton::setEnabled(bool enabled) {
    for (ClickableLabel* part : {normalPicture, hoverPicture, caption})
        if (part) part->setEnabled(enabled);
}

void ImageButton::moveToTop(int top) {
    // The shift is measured on the normal picture and applied to every part, so the caption keeps
    // its distance. For example, moving pictures at y=154 to top 200 shifts each part by 46.
    const int shift = top - normalPicture->y();
    for (ClickableLabel* part : {normalPicture, hoverPicture, caption})
        if (part) part->move(part->x(), part->y() + shift);
}
