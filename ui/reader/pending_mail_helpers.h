#pragma once

// A stand-in until the display pass lands in mail/; this file goes when it does.

#include "mail/id_message.h"

inline QString DecodeMailText(const QString& text) { return text.trimmed(); }
