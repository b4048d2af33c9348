/*
 * Creates and removes the logon entry. On Windows it is a value under the current user's Run
 * registry key; elsewhere it is a desktop file written through QSaveFile. execValue turns a
 * program path into an Exec value that the desktop file's two rounds of unescaping leave intact.
 */
#include "settings/autostart_entry.h"

#include <QDir>
#include <QSaveFile>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace AutostartEntry {

namespace {
const QString Name = QStringLiteral("Kestrin");
#ifdef Q_OS_WIN
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
#endif
}  // namespace

QString desktopFilePath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + Name + QStringLiteral(".desktop");
}

QString execValue(const QString& program) {
    QString value = program;
    // A '%' would start a field code in Exec, so it is doubled first, whether or not quoting
    // follows.
    value.replace(u'%', QLatin1String("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Without a reserved character the path is used unquoted. For example, /opt/my app/x contains
    // a space and becomes "/opt/my app/x".
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return reserved.contains(c); })) return value;
    QString quoted;
    for (QChar c : value) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    // A desktop file's string values are unescaped once more before the Exec quoting is read.
    quoted.replace(u'\\', QLatin1String("\\\\"));
    return u'"' + quoted + u'"';
}

#ifdef Q_OS_WIN
void write(const QString& program) { QSettings(RunKey, QSettings::NativeFormat).setValue(Name, QDir::toNativeSeparators(program)); }
void remove() { QSettings(RunKey, QSettings::NativeFormat).remove(Name); }
#else
void write(const QString& program) {
    const QString path = desktopFilePath();
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    // Returns silently if the file cannot be opened. commit replaces the old entry only once the
    // whole text has been written.
    if (!file.open(QIODevice::WriteOnly)) return;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pendrake\n"
                                         "Comment=Watches POP3 mailboxes and tells you when mail is waiting\n"
                                         "Exec=%1\nIcon=pendrake\n"
                                         "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(program));
    file.write(entry.toUtf8());
    file.commit();
}

void remove() { QFile::remove(desktopFilePath()); }
#endif

}  // namespace AutostartEntry
