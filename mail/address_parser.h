#pragma once

#include "mail/email_address.h"

#include <QString>

// Address headers, read leniently: an unquoted comma always splits the list,
// comments never reach a name, and nothing is validated.

// `list` emptied and refilled from an address-list value, entries in the order written.
void parseAddressList(const QString& value, EmailAddressList& list);
// The display name and address of one address.
EmailAddress parseAddress(const QString& text);
// A name that begins with a double quote: the text up to the next one.
QString unquoteName(const QString& name);
