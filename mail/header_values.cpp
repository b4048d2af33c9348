#include "mail/header_values.h"

#include "mail/text_rules.h"

#include <QList>

#include <algorithm>

namespace {

struct HeaderParam {
    QString name;
    QString value;
};

bool IsTSpecial(QChar c) { return QStringView(u"()<>@,;:\\/[]?=").contains(c); }

// Characters that end an unquoted parameter value, and force quotes when written back.
bool EndsToken(QChar c) { return IsControlOrSpace(c) || c.unicode() == 0x7F || c == u'"' || IsTSpecial(c); }

// The quoted value at the start of `rest` (which begins with a double quote);
// `rest` loses what the value used up.
QString TakeQuotedValue(QString& rest) {
    QString value;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'"') {
            const qsizetype semicolon = rest.indexOf(u';', i + 1);
            rest = semicolon < 0 ? QString() : rest.mid(semicolon + 1);
            return value;
        }
        if (c == u'\\' && i + 1 < rest.size()) ++i;
        value += rest[i];
    }
    // No closing quote: the value is lost up to the next ";".
    const qsizetype semicolon = rest.indexOf(u';');
    rest = semicolon < 0 ? QString() : rest.mid(semicolon + 1);
    return {};
}

QString TakeTokenValue(QString& rest) {
    qsizetype end = 0;
    while (end < rest.size() && !EndsToken(rest[end])) ++end;
    const QString value = rest.left(end);
    rest = rest.mid(end < rest.size() && rest[end] == u';' ? end + 1 : end);
    return value;
}

// The parameters that have both a name and a value, in the order written.
QList<HeaderParam> ParseParams(const QString& value) {
    QList<HeaderParam> params;
    const qsizetype semicolon = value.indexOf(u';');
    QString rest = semicolon < 0 ? QString() : value.mid(semicolon + 1);
    while (!rest.isEmpty()) {
        rest = TrimLeft(rest);
        if (rest.isEmpty()) break;
        const qsizetype equals = rest.indexOf(u'=');
        const QString name = Trim(rest.left(equals < 0 ? rest.size() : equals));
        rest = equals < 0 ? QString() : TrimLeft(rest.mid(equals + 1));
        const QString paramValue = rest.startsWith(u'"') ? TakeQuotedValue(rest) : TakeTokenValue(rest);
        if (!name.isEmpty() && !paramValue.isEmpty()) params.append({name, paramValue});
    }
    return params;
}

QString QuotedIfNeeded(const QString& value) {
    if (std::none_of(value.begin(), value.end(), EndsToken)) return value;
    QString quoted(u'"');
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\' || c == u'\r') quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

}  // namespace

QString LookupHeader(const QStringList& headers, const QString& name) {
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString& line = headers[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || !SameText(QStringView(line).left(colon), name)) continue;
        QString value = TrimLeft(line.mid(colon + 1));
        for (qsizetype next = i + 1; next < headers.size(); ++next) {
            const QString& continuation = headers[next];
            if (!continuation.startsWith(u' ') && !continuation.startsWith(u'\t')) break;
            // Trimmed in place at the end only: the final trim takes what leads, so many folds stay linear.
            while (!value.isEmpty() && IsControlOrSpace(value.back())) value.chop(1);
            value += u' ';
            value += Trim(continuation);
        }
        return Trim(value);
    }
    return {};
}

QString HeaderMainValue(const QString& value) {
    const qsizetype semicolon = value.indexOf(u';');
    return Trim(semicolon < 0 ? value : value.left(semicolon));
}

QString HeaderParamValue(const QString& value, const QString& name) {
    for (const HeaderParam& param : ParseParams(value))
        if (SameText(param.name, name)) return param.value;
    return {};
}

QString RemoveHeaderParam(const QString& value, const QString& name) {
    QString rewritten = HeaderMainValue(value);
    for (const HeaderParam& param : ParseParams(value))
        if (!SameText(param.name, name)) rewritten += QLatin1String("; ") + param.name + u'=' + QuotedIfNeeded(param.value);
    return rewritten;
}

bool IsMediaType(const QString& value, const QString& type) {
    const QString main = HeaderMainValue(value);
    if (main.isEmpty()) return false;
    if (type.contains(u'/')) return SameText(main, type);
    return main.size() > type.size() && main[type.size()] == u'/' && SameText(QStringView(main).left(type.size()), type);
}

QString BracketMessageId(const QString& text) {
    if (text.isEmpty()) return text;
    QString bracketed = text;
    if (!bracketed.startsWith(u'<')) bracketed.prepend(u'<');
    if (!bracketed.endsWith(u'>')) bracketed.append(u'>');
    return bracketed;
}
