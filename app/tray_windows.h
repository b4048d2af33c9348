#pragma once

#include <QString>

class TForm1a;

// The windows the tray opens. Each is created with no owner, shown modally and
// released when it closes; the caller keeps the busy flag and the timer.
void showMailboxEditor(TForm1a& form);
void showOptionsWindow(TForm1a& form);
void showAboutWindow(TForm1a& form);
void showReaderWindow(TForm1a& form);
// The shared Information dialog with this text.
void showInformation(TForm1a& form, const QString& text);
