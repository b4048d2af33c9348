#pragma once

#include "settings/settings_store.h"

#include <QString>
#include <memory>

// The tray program's settings: finds the program and data folders (creating
// the data folder), opens both settings files, makes a MailBox.ini that
// others may read private (saying so on stderr) and gives the options file
// its first values when the data folder is new; they start it at login, so
// its autostart entry is written with them. Throws DataFolderError for a data
// folder override that cannot be created or used.
std::unique_ptr<SettingsStore> openSettingsStoreForTray(const QString& dataDirOverride);

// For the modes that only read the settings (--check, --list, --read): the
// same folders, but nothing is created and the options are not initialised,
// so the tray program's first start is still its first. Throws
// NoMailboxError when the data folder does not exist or holds no mailbox,
// DataFolderError when it cannot be read.
std::unique_ptr<SettingsStore> openSettingsStoreToRead(const QString& dataDirOverride);

inline const QString ApplicationTitle = QStringLiteral("Pendrake");
