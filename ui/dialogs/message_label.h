#pragma once

#include <QLabel>

// The message of the Information and Confirmation dialogs: centred both ways
// and word-wrapped; a text taller than the label starts at its top and is cut
// off at its bottom. A carriage return starts a new line.
class MessageLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
