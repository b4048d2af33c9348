#pragma once

#include <QString>
#include <QStringList>

// Reading header fields and structured header values ("type/sub; name=value").

// The unfolded, trimmed value of the first line named `name` (compared
// without case, the name not trimmed); empty when there is none.
QString headerValue(const QStringList& headers, const QString& name);

// The text before the first ";", trimmed.
QString headerMainValue(const QString& value);
// The value of the first parameter called `name` (without case); empty when absent.
QString headerParamValue(const QString& value, const QString& name);
// The same for a text that may be written by RFC 2231 ("name*=utf-8''%C3%A9",
// or in numbered pieces "name*0", "name*1*"...), which then wins, decoded in
// its charset; otherwise the plain parameter.
QString headerParamText(const QString& value, const QString& name);
// The value rewritten as its main value and every other parameter, quoted where needed.
QString removeHeaderParam(const QString& value, const QString& name);
// `type` is "text" (any subtype) or "text/plain"; an empty value matches nothing.
bool isMediaType(const QString& value, const QString& type);
// A media type written as "text" without a subtype ("text", "text plain")
// reads as text/plain, its parameters kept; any other value stays as it is.
QString withTextSubtype(const QString& value);

// The text with angle brackets ensured; an empty text stays empty.
QString bracketMessageId(const QString& text);

// The text with its encoded words ("=?charset?Q|B|8?data?=") decoded, each
// with its own charset; words it cannot decode stay as written.
QString decodeHeaderWords(const QString& text);
