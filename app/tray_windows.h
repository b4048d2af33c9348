#pragma once

#include <QString>

class TrayController;

// The windows the tray opens. Each is created with no owner, shown modally and
// released when it closes; the caller keeps the busy flag and the timer.
void showMailboxEditor(TrayController& tray);
void showOptionsWindow(TrayController& tray);
void showAboutWindow(TrayController& tray);
void showReaderWindow(TrayController& tray);
// The shared Information dialog with this text.
void showInformation(TrayController& tray, const QString& text);
