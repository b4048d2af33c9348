#include "reader/reader_formats.h"

#include <QRegularExpression>
#include <cmath>

qint64 roundHalfEven(double x) {
    // The default floating-point rounding mode rounds halves to even.
    return qint64(std::nearbyint(x));
}

QString sizeText(qint64 bytes) {
    return QString::number(roundHalfEven(double(bytes) / 1024.0)) + QStringLiteral(" KB");
}

namespace {
QString timeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop every run of "t" outside quoted literals.
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        kept += c;
    }
    // Brackets that held only the zone, and the blanks it leaves behind.
    kept.remove(QRegularExpression(QStringLiteral(R"(\(\s*\)|\[\s*\])")));
    return kept.simplified();
}
}  // namespace

QString longTimeFormat(const QLocale& locale) {
    // Asked for every row and log line: worked out once per locale and thread.
    thread_local QLocale cachedLocale(QLocale::C);
    thread_local QString cachedFormat = timeFormatWithoutZone(cachedLocale);
    if (locale != cachedLocale) {
        cachedFormat = timeFormatWithoutZone(locale);
        cachedLocale = locale;
    }
    return cachedFormat;
}

QString timeText(const QDateTime& dateTime, const QLocale& locale) {
    return locale.toString(dateTime.time(), longTimeFormat(locale));
}

QString dateText(const QDateTime& dateTime, const QLocale& locale) {
    return locale.toString(dateTime.date(), QLocale::ShortFormat);
}
