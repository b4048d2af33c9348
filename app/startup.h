#pragma once

#include "settings/settings_store.h"

#include <QApplication>
#include <memory>

// Finds the program and data folders, opens both settings files, makes a
// MailBox.ini that others may read private (saying so on stderr) and gives
// the options file its first values when the data folder is new. Throws
// DataFolderError for a data folder override that cannot be created or used.
std::unique_ptr<SettingsStore> openSettingsStore(const QString& dataDirOverride);

// The same for the tray program, which also makes the first values true:
// they start it at login, so its autostart entry is written with them.
std::unique_ptr<SettingsStore> openSettingsStoreForTray(const QString& dataDirOverride);

// Applies the compiled-in style sheet of this name; reports "Style '<name>' not found" otherwise.
void applyVisualStyle(QApplication& application, const QString& styleName);

inline const QString ApplicationTitle = QStringLiteral("Pendrake");
inline const QString VisualStyleName = QStringLiteral("Emerald Light Slate");
