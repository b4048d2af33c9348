#pragma once

#include "app/check_pass.h"
#include "settings/language_catalogue.h"

// The tray icon's tooltip after a check: "Pendrake", the time of the last
// check, and a line per mailbox with its count or the reason it failed
// ("Home: Authentication failed"), where the balloon only says "Connection error",
// and how it was counted when not as the options say ("Work: 2 message(s) (No UIDL ...)").
// Just "Pendrake" before the first check.
QString trayToolTip(const CheckReport& report, const LanguageCatalogue& catalogue);
