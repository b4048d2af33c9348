#include "ui/dialogs/clickable_label.h"

#include <QMouseEvent>

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return event->ignore();
    pressed_ = false;
    // As with any button, releasing away from the label cancels the click.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void ClickableLabel::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved();
    event->ignore();
}
