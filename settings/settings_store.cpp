/*
 * Reads and writes the program's settings through two IniFile objects, the mailboxes file and the
 * options file, both in the data folder. Every accessor rereads its file, so a value written by
 * another call is seen at once. The Folders functions pick the program and data folders and return
 * them with a trailing separator, so file names can be appended straight onto them, as the
 * constructor does.
 */
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

SettingsStore::SettingsStore(QString programFolder, QString dataFolder)
    : programFolder_(std::move(programFolder)),
      dataFolder_(std::move(dataFolder)),
      mailboxes_(dataFolder_ + SettingsFiles::Mailboxes),
      options_(dataFolder_ + SettingsFiles::Options) {}

bool SettingsStore::initialiseOptions() {
    const QString marker = dataFolder_ + SettingsFiles::InitialisedMarker;
    // The marker is created only after every option write below has returned. A write that throws
    // leaves the marker missing, so the next call starts over.
    if (QFileInfo::exists(marker)) return false;
    using namespace OptionKeys;
    options_.writeInteger(Section, TimeInterval, 15);
    options_.writeBool(Section, PlaySound, false);
    options_.writeString(Section, SoundFile, QString());
    options_.writeBool(Section, AutoRun, true);
    options_.writeInteger(Section, Language, 0);
    options_.writeInteger(Section, NewMessages, NewMessagesAll);
    options_.flush();
    QFile file(marker);
    if (file.open(QIODevice::WriteOnly)) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool SettingsStore::makeMailboxesPrivate() {
    const QByteArray path = QFile::encodeName(mailboxes_.fileName());
    struct stat info {};
    // Returns false without touching the file when it is missing, not a regular file, owned by
    // another user, or already closed to group and others. A mode of 0644 passes, since 0644 & 077
    // is 044, and becomes 0600.
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) == 0)
        return false;
    return ::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0;
}

MailboxEntry SettingsStore::mailbox(const QString& name, int portDefault) const {
    using namespace MailboxKeys;
    MailboxEntry entry;
    entry.name = name;
    entry.popServer = mailboxes_.readString(name, PopServer, QString());
    entry.port = mailboxes_.readInteger(name, Port, portDefault);
    entry.login = mailboxes_.readString(name, Login, QString());
    entry.password = mailboxes_.readString(name, Password, QString());
    entry.ssl = mailboxes_.readBool(name, SSL, SSLDefault);
    entry.certificatePin = mailboxes_.readString(name, CertificatePin, QString());
    entry.certificateRefused = mailboxes_.readBool(name, CertificateRefused, false);
    // A missing PasswordStore reads as "file", so only a value of keyring, in any case, puts the
    // password in the keyring.
    entry.passwordInKeyring = mailboxes_.readString(name, PasswordStore, PasswordStoreDefault)
                                  .compare(PasswordStoreKeyring, Qt::CaseInsensitive) == 0;
    entry.passwordCommand = mailboxes_.readString(name, PasswordCommand, PasswordCommandDefault);
    entry.auth = mailboxes_.readString(name, Auth, AuthDefault);
    return entry;
}

void SettingsStore::pinCertificate(const QString& mailbox, const QString& keyPin) {
    mailboxes_.writeString(mailbox, MailboxKeys::CertificatePin, keyPin);
    // These are two separate file writes: the pin lands first, then any earlier refusal is
    // cleared.
    mailboxes_.eraseKey(mailbox, MailboxKeys::CertificateRefused);
}

void SettingsStore::setCertificateRefused(const QString& mailbox, bool refused) {
    if (refused) mailboxes_.writeBool(mailbox, MailboxKeys::CertificateRefused, true);
    else mailboxes_.eraseKey(mailbox, MailboxKeys::CertificateRefused);
}

bool SettingsStore::forgetCertificate(const QString& mailbox) {
    // The pin is read before erasing, so the result tells whether a non-empty pin was stored.
    // Erasing a key that is absent writes nothing.
    const bool pinned = !mailboxes_.readString(mailbox, MailboxKeys::CertificatePin, QString()).isEmpty();
    mailboxes_.eraseKey(mailbox, MailboxKeys::CertificatePin);
    mailboxes_.eraseKey(mailbox, MailboxKeys::CertificateRefused);
    return pinned;
}

int SettingsStore::timeInterval() const {
    return options_.readInteger(OptionKeys::Section, OptionKeys::TimeInterval, OptionKeys::TimeIntervalDefault);
}

NewMessagesRule SettingsStore::newMessagesRule() const {
    using namespace OptionKeys;
    const int value = options_.readInteger(Section, NewMessages, NewMessagesDefault);
    if (value == NewMessagesUnseen) return NewMessagesRule::Unseen;
    // Any other value, such as 1 or 7, is LastHour. Text that does not parse reads as 0, so it
    // gives All.
    return value == NewMessagesAll ? NewMessagesRule::All : NewMessagesRule::LastHour;
}

int SettingsStore::languageIndex() const {
    return options_.readInteger(OptionKeys::Section, OptionKeys::Language, OptionKeys::LanguageDefault);
}

namespace Folders {

QString withSeparator(const QString& path) { return path.endsWith(u'/') ? path : path + u'/'; }

QString programFolder(const QString& currentDir, const QString& executableDir, const QString& installedDataDir) {
    // The first folder holding a Languages subfolder wins, in this order; an empty candidate is
    // skipped.
    for (const QString& candidate : {currentDir, executableDir, installedDataDir})
        if (!candidate.isEmpty() && QFileInfo(QDir(candidate).filePath(SettingsFiles::LanguagesFolder)).isDir())
            return withSeparator(candidate);
    return withSeparator(currentDir);
}

QString dataFolderPath(const QString& override) {
    if (!override.isEmpty()) return withSeparator(override);
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        // With neither variable set there is no path, and dataFolder then falls back to the
        // program folder.
        if (home.isEmpty()) return {};
        configHome = home + QStringLiteral("/.config");
    }
    // For example, HOME=/home/u with no XDG_CONFIG_HOME gives /home/u/.config/Pendrake/.
    return withSeparator(withSeparator(configHome) + SettingsFiles::DataFolderName);
}

QString dataFolder(const QString& override, const QString& programFolder) {
    const QString folder = dataFolderPath(override);
    if (folder.isEmpty()) return programFolder;
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            // Only a folder given explicitly is an error when it cannot be created; the default
            // location falls back to the program folder.
            if (override.isEmpty()) return programFolder;
            throw DataFolderError(QStringLiteral("the data folder %1 cannot be created").arg(override).toStdString());
        }
        // It holds passwords in plain text.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Permissions are set only on a folder created here; an existing folder keeps its own. Only an
    // explicit folder is checked for read, write and search access.
    if (!override.isEmpty() && ::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) != 0)
        throw DataFolderError(QStringLiteral("the data folder %1 cannot be used").arg(override).toStdString());
    return folder;
}

}  // namespace Folders
