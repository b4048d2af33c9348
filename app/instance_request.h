#pragma once

#include <QString>
#include <optional>

// What a later start asks the running Pendrake to do (besides quitting with
// "/U"): the launcher's actions and the command line's --show and --check-now.
// A start that finds no running Pendrake starts it and then does the same.
enum class InstanceRequest { ShowReader, ShowMailboxes, ShowOptions, ShowAbout, CheckNow };

// The request's word on the command line and on the instance channel:
// "reader", "mailboxes", "options", "about", "check-now".
QString requestName(InstanceRequest request);
std::optional<InstanceRequest> requestNamed(const QString& name);
