#include "mail/header_values.h"

#include "mail/charsets.h"
#include "mail/text_rules.h"

#include <QList>

#include <algorithm>
#include <map>

namespace {

struct HeaderParam {
    QString name;
    QString value;
};

bool isTSpecial(QChar c) { return QStringView(u"()<>@,;:\\/[]?=").contains(c); }

// Characters that force quotes on a value written back.
bool needsQuotes(QChar c) { return isControlOrSpace(c) || c.unicode() == 0x7F || c == u'"' || isTSpecial(c); }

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

// An unquoted value runs to the next ";": mailers write boundaries and names
// with "=", "/" or blanks in them without quotes, and a reader that stopped
// at those would lose the rest of the value.
QString takeTokenValue(QStringView text, qsizetype& pos) {
    const qsizetype semicolon = text.indexOf(u';', pos);
    const qsizetype end = semicolon < 0 ? text.size() : semicolon;
    const QString value = trim(text.mid(pos, end - pos).toString());
    pos = semicolon < 0 ? end : end + 1;
    return value;
}

// The parameters that have both a name and a value, in the order written.
// Empty elements (";;", a ";" alone) and elements without "=" are skipped.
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
        qsizetype nameEnd = pos;
        while (nameEnd < text.size() && text[nameEnd] != u'=' && text[nameEnd] != u';') ++nameEnd;
        if (nameEnd == text.size() || text[nameEnd] == u';') {
            pos = nameEnd + 1;
            continue;
        }
        const QString name = trim(text.mid(pos, nameEnd - pos).toString());
        pos = nameEnd + 1;
        skipWhitespace();
        const QString paramValue =
            pos < text.size() && text[pos] == u'"' ? takeQuotedValue(text, pos) : takeTokenValue(text, pos);
        if (!name.isEmpty() && !paramValue.isEmpty()) params.append({name, paramValue});
    }
    return params;
}

// An RFC 2231 value: charset'language'%XX-encoded text, or one piece of it.
QByteArray percentDecoded(QStringView text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = text[i] == u'%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high < 0 ? -1 : hexDigitValue(text[i + 2]);
        if (low < 0) {
            bytes += char(text[i].unicode() & 0xFF);
            continue;
        }
        bytes += char(high * 16 + low);
        i += 2;
    }
    return bytes;
}

struct ExtendedPiece {
    QString value;
    bool encoded = false;
};

// The pieces of `name` written by RFC 2231, by their number (-1 for "name*"
// alone): "name*0", "name*1"..., each with or without a closing "*" that
// marks it encoded.
std::map<int, ExtendedPiece> extendedPieces(const QList<HeaderParam>& params, const QString& name) {
    std::map<int, ExtendedPiece> pieces;
    for (const HeaderParam& param : params) {
        if (param.name.size() <= name.size() || param.name[name.size()] != u'*' ||
            !sameText(QStringView(param.name).first(name.size()), name))
            continue;
        QStringView suffix = QStringView(param.name).sliced(name.size() + 1);
        const bool encoded = suffix.endsWith(u'*') || suffix.isEmpty();
        if (suffix.endsWith(u'*')) suffix.chop(1);
        bool ok = suffix.isEmpty();
        const int index = ok ? -1 : suffix.toInt(&ok);
        if (ok && index < 10000) pieces.try_emplace(index, ExtendedPiece{param.value, encoded});
    }
    return pieces;
}

QString quotedIfNeeded(const QString& value) {
    if (std::none_of(value.begin(), value.end(), needsQuotes)) return value;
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

QString headerParamText(const QString& value, const QString& name) {
    const QList<HeaderParam> params = parseParams(value);
    const std::map<int, ExtendedPiece> pieces = extendedPieces(params, name);
    if (pieces.empty()) return headerParamValue(value, name);
    // "name*" alone, else the numbered pieces from 0 for as long as they follow each other.
    const bool single = pieces.begin()->first == -1;
    QString charset;
    QString text;
    QByteArray encoded;
    const auto flushEncoded = [&] {
        if (!encoded.isEmpty()) text += resolveTextCharset(charset).convert(encoded).value_or(QString());
        encoded.clear();
    };
    int expected = single ? -1 : 0;
    for (const auto& [index, piece] : pieces) {
        if (index != expected) break;
        QStringView written = piece.value;
        if (piece.encoded && index <= 0) {
            // charset'language'text; the language is of no use here.
            const qsizetype first = written.indexOf(u'\''), second = first < 0 ? -1 : written.indexOf(u'\'', first + 1);
            if (second >= 0) {
                charset = written.first(first).toString();
                written = written.sliced(second + 1);
            }
        }
        if (piece.encoded) {
            encoded += percentDecoded(written);
        } else {
            flushEncoded();
            text += written;
        }
        if (single) break;
        ++expected;
    }
    flushEncoded();
    return text;
}

QString withTextSubtype(const QString& value) {
    const QString main = headerMainValue(value);
    if (main.contains(u'/')) return value;
    qsizetype typeEnd = 0;
    while (typeEnd < main.size() && !isControlOrSpace(main[typeEnd])) ++typeEnd;
    if (!sameText(QStringView(main).first(typeEnd), QLatin1String("text"))) return value;
    const qsizetype semicolon = value.indexOf(u';');
    return QStringLiteral("text/plain") + (semicolon < 0 ? QString() : value.mid(semicolon));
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
