#pragma once

#include "ui/dialogs/message_label.h"
#include "ui/dialogs/skin.h"

// What the Information and Confirmation dialogs share: size, picture and message label.
namespace InfoDialogLayout {

inline constexpr QSize ClientSize{250, 200};
inline const QString Background = QStringLiteral("dialog");
inline constexpr QPoint TitleAt{16, 38};

inline QLabel* messageLabel(QWidget* dialog) {
    auto* label = new MessageLabel(dialog);
    label->setGeometry(25, 72, 200, 60);
    label->setFont(Skin::arial(12, true));
    Skin::setTextColour(label, Qt::black);
    return label;
}

}  // namespace InfoDialogLayout
