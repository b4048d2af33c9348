#pragma once

#include "app/check_pass.h"

#include <QIcon>
#include <QString>

// What the tray icon shows: the result of the last check that reached the
// servers (before the first one, no mail).
enum class TrayLook {
    NoMail,   // the quiet envelope
    Mail,     // the program's envelope with the count drawn on it
    Warning,  // the quiet envelope with a warning sign: a mailbox could not be checked
};

struct TrayIconState {
    TrayLook look = TrayLook::NoMail;
    qint64 count = 0;  // what the balloon counted, with TrayLook::Mail
    bool operator==(const TrayIconState&) const = default;
};

// A failed mailbox outweighs mail: the tooltip then tells both.
TrayIconState trayIconStateOf(const CheckReport& report);

// The count as the icon writes it: up to "99", then "99+".
QString badgeText(qint64 count);

// The icon in every size a tray asks for.
QIcon trayIconFor(const TrayIconState& state);
