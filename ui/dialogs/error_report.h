#pragma once

#include <QString>

class QWidget;

// The application's standard error report: a failure that escaped a window's
// handler, shown in a message box with its text; the program goes on.
void showErrorReport(QWidget* parent, const QString& message);
