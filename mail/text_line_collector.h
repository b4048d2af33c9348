#pragma once

#include "mail/charset_decoder.h"

#include <QIODevice>
#include <QStringList>

// How much text one message keeps for the reader, shared by its text parts
// and its own body lines. A line counts its characters and its break.
class TextBudget {
public:
    explicit TextBudget(qsizetype characters) : left_(characters) {}

    // Takes `characters` from what is left; when they do not fit, nothing is
    // taken and the text counts as cut from here on.
    bool take(qsizetype characters);
    bool fits(qsizetype characters) const { return !cut_ && characters <= left_; }
    void cutHere() { cut_ = true; }
    bool cut() const { return cut_; }

private:
    qsizetype left_;
    bool cut_ = false;
};

// A write-only device that turns the decoded bytes of one text, as they
// arrive, into its lines: converted in the text's charset and cut at CR LF,
// a lone CR and a lone LF. A break at the very end gives no empty last line,
// a U+0000 ends the text, and whatever no longer fits the budget is dropped.
class TextLineCollector : public QIODevice {
public:
    TextLineCollector(const CharsetConverter& converter, TextBudget& budget);

    // The lines, the text after the last break included; the collector is done.
    // A conversion that failed gives no lines.
    QStringList finish();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void cutLines();
    void addLine(QStringView line);

    CharsetDecoder decoder_;
    TextBudget& budget_;
    QStringList lines_;
    QString open_;              // text after the last break
    qsizetype scanned_ = 0;     // of open_, what is known to hold no break
    bool afterCr_ = false;      // the last break was a CR, so an LF right after it is part of it
    bool ended_ = false;        // a U+0000 or the budget ended the text
};
