#pragma once

#include "ui/dialogs/clickable_label.h"

#include <QObject>
#include <QRect>

// A button made of pictures: the normal picture, the hover picture at the
// same place (hidden at start) and, for text buttons, a caption label on top.
// A click on any of the three is a click on the button; a pointer moving over
// any of them is a hover on it. All three show the hand cursor.
class ImageButton : public QObject {
    Q_OBJECT
public:
    // `picture` names the pair ":/skin/<picture>-a.png" and "-b.png", or one
    // picture for both when there is no "-a" file.
    ImageButton(QWidget* window, const QString& picture, const QRect& pictures, const QRect& label = QRect());

    ClickableLabel* const normalPicture;
    ClickableLabel* const hoverPicture;
    ClickableLabel* const caption;  // nullptr for picture-only buttons

    bool highlighted() const { return normalPicture->isHidden(); }
    // The hover picture shown and the caption blue, or back to the normal one and a black caption.
    void setHighlighted(bool on);
    // A disabled button takes neither clicks nor hovers and shows a greyed picture.
    void setEnabled(bool enabled);
    // Moves the pictures' top edge to `top`, the caption with them.
    void moveToTop(int top);

    static const QColor CaptionColour;
    static const QColor HoverCaptionColour;

signals:
    void clicked();
    void hovered();
};
