#pragma once

#include "mail/mail_error.h"

// A password or token that could not be had: the keyring or the password
// command failed. The message is for people, in the interface's language.
class CredentialError : public MailError {
    using MailError::MailError;
};
