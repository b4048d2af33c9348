#pragma once

#include <QLineEdit>
#include <QObject>

// The number fields of the editor windows (port, check interval).
namespace NumberField {

// Lets only the digits 0 to 9 be typed into `field` (editing keys still work);
// any other character is dropped with the platform's beep.
void acceptDigitsOnly(QLineEdit* field);

// The field's text as a whole decimal number; any other text counts as 0.
int valueOrZero(const QString& text);

}  // namespace NumberField
