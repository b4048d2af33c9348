#include "mail/header_values.h"

#include "mail/text_rules.h"

#include <QList>

#include <algorithm>

namespace {

struct HeaderParam {
    QString name;
    QString value;
};

bool isTSpecial(QChar c) { return QStringView(u"()<>@,;:\\/[]?=").contains(c); }

// Characters that end an unquoted parameter value, and force quotes when written back.
bool endsToken(QChar c) { return isControlOrSpace(c) || c.unicode() == 0x7F || c == u'"' || isTSpecial(c); }

// The quoted value whose opening double quote is at `pos`; `pos` moves past
// what the value used up. Positions, not copies of the rest, keep a value of
// many parameters one pass.
QString takeQuotedValue(QStringView text, qsizetype& pos) {
    QString value;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            const qsizetype semicolon = text.indexOf(u';', i + 1);
            pos = semicolon < 0 ? text.size() : semicolon + 1;
            return value;
        }
        if (c == u'\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    // No closing quote: the value is lost up to the next ";".
    const qsizetype semicolon = text.indexOf(u';', pos);
    pos = semicolon < 0 ? text.size() : semicolon + 1;
    return {};
}

QString takeTokenValue(QStringView text, qsizetype& pos) {
    qsizetype end = pos;
    while (end < text.size() && !endsToken(text[end])) ++end;
    const QString value = text.mid(pos, end - pos).toString();
    pos = end < text.size() && text[end] == u';' ? end + 1 : end;
    return value;
}

// The parameters that have both a name and a value, in the order written.
QList<HeaderParam> parseParams(const QString& value) {
    QList<HeaderParam> params;
    const qsizetype semicolon = value.indexOf(u';');
    if (semicolon < 0) return params;
    const QStringView text(value);
    qsizetype pos = semicolon + 1;
    const auto skipWhitespace = [&] {
        while (pos < text.size() && isControlOrSpace(text[pos])) ++pos;
    };
    while (true) {
        skipWhitespace();
        if (pos >= text.size()) break;
        const qsizetype equals = text.indexOf(u'=', pos);
        const QString name = trim(text.mid(pos, (equals < 0 ? text.size() : equals) - pos).toString());
        pos = equals < 0 ? text.size() : equals + 1;
        skipWhitespace();
        const QString paramValue =
            pos < text.size() && text[pos] == u'"' ? takeQuotedValue(text, pos) : takeTokenValue(text, pos);
        if (!name.isEmpty() && !paramValue.isEmpty()) params.append({name, paramValue});
    }
    return params;
}

QString quotedIfNeeded(const QString& value) {
    if (std::none_of(value.begin(), value.end(), endsToken)) return value;
    QString quoted(u'"');
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\' || c == u'\r') quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

}  // namespace

QString headerValue(const QStringList& headers, const QString& name) {
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString& line = headers[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || !sameText(QStringView(line).left(colon), name)) continue;
        QString value = trimLeft(line.mid(colon + 1));
        for (qsizetype next = i + 1; next < headers.size(); ++next) {
            const QString& continuation = headers[next];
            if (!continuation.startsWith(u' ') && !continuation.startsWith(u'\t')) break;
            // Trimmed in place at the end only: the final trim takes what leads, so many folds stay linear.
            while (!value.isEmpty() && isControlOrSpace(value.back())) value.chop(1);
            value += u' ';
            value += trim(continuation);
        }
        return trim(value);
    }
    return {};
}

QString headerMainValue(const QString& value) {
    const qsizetype semicolon = value.indexOf(u';');
    return trim(semicolon < 0 ? value : value.left(semicolon));
}

QString headerParamValue(const QString& value, const QString& name) {
    for (const HeaderParam& param : parseParams(value))
        if (sameText(param.name, name)) return param.value;
    return {};
}

QString removeHeaderParam(const QString& value, const QString& name) {
    QString rewritten = headerMainValue(value);
    for (const HeaderParam& param : parseParams(value))
        if (!sameText(param.name, name)) rewritten += QLatin1String("; ") + param.name + u'=' + quotedIfNeeded(param.value);
    return rewritten;
}

bool isMediaType(const QString& value, const QString& type) {
    const QString main = headerMainValue(value);
    if (main.isEmpty()) return false;
    if (type.contains(u'/')) return sameText(main, type);
    return main.size() > type.size() && main[type.size()] == u'/' && sameText(QStringView(main).left(type.size()), type);
}

QString bracketMessageId(const QString& text) {
    if (text.isEmpty()) return text;
    QString bracketed = text;
    if (!bracketed.startsWith(u'<')) bracketed.prepend(u'<');
    if (!bracketed.endsWith(u'>')) bracketed.append(u'>');
    return bracketed;
}
