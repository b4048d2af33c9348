/*
 * Restricts typing in a line edit to decimal digits, and parses field text as an integer with 0 on
 * failure.
 */
#include "ui/dialogs/number_field.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

class DigitsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key; a typed text with any non-digit, such as "1a", is dropped
    // whole.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Control characters (backspace, the clipboard shortcuts) are editing, not typing.
        if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
        for (QChar c : typed)
            if (c < u'0' || c > u'9') {
                QApplication::beep();
                return true;
            }
        return false;
    }
};

}  // namespace

namespace NumberField {

// The filter is parented to the field, so Qt destroys it with the field.
void acceptDigitsOnly(QLineEdit* field) { field->installEventFilter(new DigitsOnly(field)); }

int valueOrZero(const QString& text) {
    bool ok = false;
    // toInt fails on empty, non-numeric or out-of-range text, so "" and "99999999999" both give 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace NumberField
