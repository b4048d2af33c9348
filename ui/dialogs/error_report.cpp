/*
 * Shows the message in a critical box titled with the application's display name.
 */
#include "ui/dialogs/error_report.h"

#include <QGuiApplication>
#include <QMessageBox>

void showErrorReport(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}
