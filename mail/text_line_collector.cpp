/*
 * Writes pass through the charset decoder into open_, and cutLines moves each finished line into
 * lines_, charging it to the shared budget. finish() flushes the decoder and the last line and
 * comes after the last write.
 */
#include "mail/text_line_collector.h"

bool TextBudget::take(qsizetype characters) {
    if (!fits(characters)) {
        cut_ = true;
        return false;
    }
    // Example: with 10 left, take(4) leaves 6; a later take(7) fails, leaves 6 and sets cut_,
    // after which nothing fits.
    left_ -= characters;
    return true;
}

TextLineCollector::TextLineCollector(const CharsetConverter& converter, TextBudget& budget)
    : decoder_(converter), budget_(budget) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TextLineCollector::writeData(const char* data, qint64 size) {
    if (!ended_) {
        decoder_.decode(QByteArrayView(data, size), open_);
        cutLines();
    }
    // The whole size is reported even once ended, so writers see no error while the rest is
    // dropped.
    return size;
}

QStringList TextLineCollector::finish() {
    if (!ended_) {
        decoder_.finish(open_);
        cutLines();
        if (!ended_ && !open_.isEmpty()) addLine(open_);
    }
    open_.clear();
    if (decoder_.failed()) lines_.clear();
    return std::move(lines_);
}

void TextLineCollector::cutLines() {
    qsizetype start = 0;
    for (qsizetype i = scanned_; i < open_.size() && !ended_; ++i) {
        const QChar c = open_[i];
        // An LF straight after a CR that ended the previous line, as in "a\r" then "\nb" in two
        // writes, belongs to that break.
        if (c == u'\n' && afterCr_ && i == start) {
            afterCr_ = false;
            start = i + 1;
            continue;
        }
        afterCr_ = false;
        if (c.isNull()) {
            if (i > start) addLine(QStringView(open_).sliced(start, i - start));
            ended_ = true;
        } else if (c == u'\r' || c == u'\n') {
            addLine(QStringView(open_).sliced(start, i - start));
            afterCr_ = c == u'\r';
            start = i + 1;
        }
    }
    if (ended_) {
        open_.clear();
        return;
    }
    open_.remove(0, start);
    scanned_ = open_.size();
    // A line that can no longer fit is not kept waiting for its break.
    if (!open_.isEmpty() && !budget_.fits(open_.size() + 1)) {
        budget_.cutHere();
        ended_ = true;
        open_.clear();
    }
}

void TextLineCollector::addLine(QStringView line) {
    if (budget_.take(line.size() + 1))
        lines_.append(line.toString());
    else
        ended_ = true;
}
