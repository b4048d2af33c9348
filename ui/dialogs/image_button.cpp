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

QString pictureFile(const QString& picture, const char* half) {
    const QString paired = QStringLiteral("%1-%2").arg(picture, QLatin1String(half));
    return QFile::exists(Skin::picturePath(paired)) ? paired : picture;
}

}  // namespace

ImageButton::ImageButton(QWidget* window, const QString& picture, const QRect& pictures, const QRect& label)
    : A(picturePart(window, pictureFile(picture, "a"), pictures)),
      B(picturePart(window, pictureFile(picture, "b"), pictures)),
      Label(label.isNull() ? nullptr : new ClickableLabel(window)) {
    B->hide();
    if (Label) {
        Label->setGeometry(label);
        Label->setAlignment(Qt::AlignCenter);
        Label->setFont(Skin::verdana(12, true));
        Skin::setTextColour(Label, CaptionColour);
    }
    for (ClickableLabel* part : {A, B, Label}) {
        if (!part) continue;
        part->setCursor(Qt::PointingHandCursor);
        part->setMouseTracking(true);
        connect(part, &ClickableLabel::clicked, this, &ImageButton::clicked);
        connect(part, &ClickableLabel::pointerMoved, this, &ImageButton::hovered);
    }
}

void ImageButton::setHighlighted(bool on) {
    A->setVisible(!on);
    B->setVisible(on);
    if (Label) Skin::setTextColour(Label, on ? HoverCaptionColour : CaptionColour);
}

void ImageButton::setEnabled(bool enabled) {
    for (ClickableLabel* part : {A, B, Label})
        if (part) part->setEnabled(enabled);
}
