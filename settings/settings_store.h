#pragma once

#include "settings/ini_file.h"
#include "settings/settings_names.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

// One mailbox's stored settings, read afresh each time they are used.
struct MailboxEntry {
    QString name;
    QString popServer;
    int port = 0;
    QString login;
    QString password;
    bool ssl = false;
    QString certificatePin;  // empty: none trusted yet
    bool certificateRefused = false;
    bool passwordInKeyring = false;  // the password is in the desktop keyring, not in `password`
    QString passwordCommand;         // when set, its output is the password or token
    QString auth;                    // as stored; MailboxKeys::AuthDefault when missing

    // Whether a password or token can be had: typed into the file, kept in the keyring, or given by a command.
    bool hasPassword() const { return !password.isEmpty() || passwordInKeyring || !passwordCommand.isEmpty(); }
};

// Which messages a check counts (option NewMessages).
enum class NewMessagesRule {
    All,       // every message on the server
    LastHour,  // those dated less than an hour from now
    Unseen,    // those no earlier check of the mailbox saw (UIDL)
};

// The program and data folders and the two INI files that outlive a run.
// Every reader and writer in the program goes through one store.
class SettingsStore {
public:
    // Folders end with a separator. `dataFolder` is used as given (it is created when missing).
    SettingsStore(QString programFolder, QString dataFolder);

    const QString& programFolder() const { return programFolder_; }
    const QString& dataFolder() const { return dataFolder_; }

    IniFile& mailboxes() { return mailboxes_; }
    const IniFile& mailboxes() const { return mailboxes_; }
    IniFile& options() { return options_; }
    const IniFile& options() const { return options_; }

    // Gives the options file its first values, once per data folder: only while
    // the marker file is missing, and the marker is created right after.
    // True when it gave them now.
    bool initialiseOptions();
    // MailBox.ini holds passwords: a file of the user's that others may read
    // is made private (0600). True when it had to be.
    bool makeMailboxesPrivate();

    QStringList mailboxNames() const { return mailboxes_.sections(); }
    MailboxEntry mailbox(const QString& name, int portDefault) const;

    // Trusts this certificate key for the mailbox from now on.
    void pinCertificate(const QString& mailbox, const QString& keyPin);
    void setCertificateRefused(const QString& mailbox, bool refused);
    // Forgets the trusted key and a refusal; true when a key was forgotten.
    bool forgetCertificate(const QString& mailbox);

    int timeInterval() const;
    NewMessagesRule newMessagesRule() const;
    int languageIndex() const;

private:
    QString programFolder_;
    QString dataFolder_;
    IniFile mailboxes_;
    IniFile options_;
};

// A data folder given on the command line that cannot be created or used.
class DataFolderError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A mode that only reads the settings found no mailbox to work on: the data
// folder does not exist, or its MailBox.ini holds no mailbox.
class NoMailboxError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace Folders {
// The current directory when it holds the language files, else the
// executable's folder, else the installed data folder; the current
// directory when none has them. Ends with a separator.
QString programFolder(const QString& currentDir, const QString& executableDir, const QString& installedDataDir);

// `override` when given, else $XDG_CONFIG_HOME (or ~/.config) + "Pendrake/".
// Created 0700 with its parents. The default folder falls back to the program
// folder when it cannot be created; an override never falls back: it throws
// DataFolderError when it cannot be created or used.
QString dataFolder(const QString& override, const QString& programFolder);
// Where dataFolder() looks, ending with a separator, without creating anything;
// empty when neither `override` nor a home folder is known.
QString dataFolderPath(const QString& override);

QString withSeparator(const QString& path);
}  // namespace Folders
