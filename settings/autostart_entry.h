#pragma once

#include <QString>

// The entry named "Kestrin" that starts the program at the user's logon: an
// XDG autostart file $XDG_CONFIG_HOME/autostart/Kestrin.desktop (default
// ~/.config/autostart) on Linux, the value "Kestrin" under the user's Run key
// on Windows. Failures are not reported: the options are saved either way.
namespace AutostartEntry {

// Creates or replaces the entry so that it starts `program` (a full path).
void write(const QString& program);
void remove();

// Where the Linux entry lives.
QString desktopFilePath();
// `program` as the Exec key of a desktop file takes it, quoted where it must be.
QString execValue(const QString& program);

}  // namespace AutostartEntry
