#pragma once

#include <QString>

// Every stored key and its default, in one place.

namespace MailboxKeys {
inline const QString PopServer = QStringLiteral("PopServer");
inline const QString Port = QStringLiteral("Port");
inline const QString Login = QStringLiteral("Login");
inline const QString Password = QStringLiteral("Password");
inline const QString SSL = QStringLiteral("SSL");
// The key of a server certificate that does not verify, trusted on first use ("sha256//" and base64).
inline const QString CertificatePin = QStringLiteral("CertificatePin");
// 1 after a certificate that matched neither the trust store nor the pin was refused.
inline const QString CertificateRefused = QStringLiteral("CertificateRefused");
// Where the password lives: "keyring" (the desktop keyring; Password stays
// empty) or "file" (Password, the default).
inline const QString PasswordStore = QStringLiteral("PasswordStore");
inline const QString PasswordStoreKeyring = QStringLiteral("keyring");
inline const QString PasswordStoreFile = QStringLiteral("file");
inline const QString PasswordStoreDefault = PasswordStoreFile;
// A command (split as a desktop entry's Exec line, run without a shell) whose
// first output line is the password or token; it takes the place of Password.
inline const QString PasswordCommand = QStringLiteral("PasswordCommand");
inline const QString PasswordCommandDefault;
// How the mailbox signs in: USER and PASS, or AUTH with a SASL mechanism.
inline const QString Auth = QStringLiteral("Auth");
inline const QString AuthUser = QStringLiteral("user");
inline const QString AuthPlain = QStringLiteral("plain");
inline const QString AuthXOAuth2 = QStringLiteral("xoauth2");
inline const QString AuthOAuthBearer = QStringLiteral("oauthbearer");
inline const QString AuthDefault = AuthUser;

// The scheduled check skips a mailbox without a port; the reader and the editor assume 110.
inline constexpr int PortDefaultForCheck = 0;
inline constexpr int PortDefaultForReader = 110;
inline constexpr bool SSLDefault = false;
}  // namespace MailboxKeys

namespace OptionKeys {
inline const QString Section = QStringLiteral("Options");
inline const QString TimeInterval = QStringLiteral("TimeInterval");
inline const QString PlaySound = QStringLiteral("PlaySound");
inline const QString SoundFile = QStringLiteral("SoundFile");
inline const QString AutoRun = QStringLiteral("AutoRun");
inline const QString Language = QStringLiteral("Language");
inline const QString NewMessages = QStringLiteral("NewMessages");

// Defaults when a key is read and missing.
inline constexpr int TimeIntervalDefault = 15;
inline constexpr bool PlaySoundDefault = false;
inline const QString SoundFileDefault;
inline constexpr bool AutoRunDefault = false;
inline constexpr int LanguageDefault = 0;
inline constexpr int NewMessagesDefault = 0;

// The values of NewMessages: every message, those dated within the last hour
// (any other value but 0 and 2, as a true boolean), those no earlier check saw.
inline constexpr int NewMessagesAll = 0;
inline constexpr int NewMessagesLastHour = 1;
inline constexpr int NewMessagesUnseen = 2;
}  // namespace OptionKeys

// Seen.ini: a section per mailbox, named as the mailbox, with where its list was taken and the unique ids.
namespace SeenIdKeys {
inline const QString PopServer = QStringLiteral("PopServer");
inline const QString Port = QStringLiteral("Port");
inline const QString Login = QStringLiteral("Login");
// Followed by 1, 2, ...: one key per message.
inline const QString IdPrefix = QStringLiteral("Id");
}  // namespace SeenIdKeys

namespace SettingsFiles {
inline const QString Mailboxes = QStringLiteral("MailBox.ini");
inline const QString Options = QStringLiteral("Kestrin.ini");
// Present once the options file has been given its first values.
inline const QString InitialisedMarker = QStringLiteral("Pendrake.ini");
inline const QString SeenIds = QStringLiteral("Seen.ini");
inline const QString DataFolderName = QStringLiteral("Pendrake");
inline const QString LanguagesFolder = QStringLiteral("Languages");
}  // namespace SettingsFiles
