/*
 * Splits an address header value into entries, and each entry into a display name and an address.
 * parseAddressList jumps from delimiter to delimiter, stepping over comments and quoted strings,
 * and hands each piece ended by a comma or semicolon to parseAddress; a colon throws away the
 * group name gathered so far. AddressScan then scans one entry with flags for being inside angle
 * brackets, inside the address, inside quotes or after the @, plus a comment depth. Each state
 * chooses which characters the next stop is searched for, and the text between stops goes to the
 * name or to the address.
 */
#include "mail/address_parser.h"

#include "mail/text_rules.h"

namespace {

// True also for an empty text.
bool isBlankText(const QString& text) { return std::all_of(text.begin(), text.end(), isControlOrSpace); }

// The first position at or after `from` holding one of `chars`; -1 when none.
qsizetype firstOf(const QString& text, qsizetype from, QStringView chars) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (chars.contains(text[i])) return i;
    return -1;
}

// Searches backwards from the end down to `from`.
qsizetype lastOf(const QString& text, qsizetype from, QStringView chars) {
    for (qsizetype i = text.size() - 1; i >= from; --i)
        if (chars.contains(text[i])) return i;
    return -1;
}

bool isEmptyEntry(const EmailAddress& item) { return item.name.isEmpty() && item.address.isEmpty(); }

// The scan of one address; the text is never copied, `pos` marks where what is left begins.
class AddressScan {
public:
    explicit AddressScan(const QString& text) : t_(trim(text)) {}

    EmailAddress run() {
        if (t_.isEmpty()) return item_;
        // With a '<' present, '@' is no stop, so an @ in the name does not start the address.
        // Without any stop, the whole text is the address: "jo" gives the address "jo".
        qsizetype i = firstOf(t_, 0, t_.contains(u'<') ? QStringView(u"(\"< \t") : QStringView(u"(\" @\t"));
        if (i < 0) {
            item_.address = t_;
            return item_;
        }
        while (i >= 0) {
            if (!act(i)) return item_;
            i = nextPosition();
        }
        if (inAddress_ && !inAngle_) item_.address += trim(t_.mid(pos_));
        return item_;
    }

private:
    QString before(qsizetype i) const { return t_.mid(pos_, i - pos_); }
    QString& target() { return inAddress_ ? item_.address : item_.name; }

    // Acts on the character at `i`; false when the parse ends at once.
    bool act(qsizetype i) {
        const QChar c = t_[i];
        if (c == u' ' || c == u'\t') {
            // Before the @, a blank stays inside the name; after the @, pieces are trimmed so
            // blanks never enter the address.
            if (i > pos_) {
                if (afterAt_)
                    item_.address += trim(before(i));
                else
                    item_.name += before(i) + c;
            }
            pos_ = i + 1;
        } else if (c == u'"' && inQuote_) {
            (inAngle_ ? item_.address : item_.name) += trim(before(i));
            pos_ = i + 1;
            inQuote_ = false;
        } else if (c == u'"') {
            // A quote glued to a word (Jo"hn"): the word is kept in front of the quoted part.
            target() += before(i);
            pos_ = i + 1;
            inQuote_ = true;
        } else if (c == u'(') {
            // Text before the outermost '(' goes to the name. The comment's own text is skipped
            // when a ')' moves pos_ past it.
            ++depth_;
            if (i > pos_) {
                if (inAddress_)
                    item_.address += trim(before(i));
                else if (depth_ == 1)
                    item_.name += before(i);
            }
            pos_ = i + 1;
        } else if (c == u')') {
            pos_ = i + 1;
            --depth_;
        } else if (c == u'.') {
            // Inside angle brackets, blanks on both sides of a dot are dropped, so "a . b" gives
            // "a.b".
            if (inAngle_) {
                item_.address += trim(before(i)) + u'.';
                pos_ = i + 1;
                while (pos_ < t_.size() && isControlOrSpace(t_[pos_])) ++pos_;
            } else {
                item_.address += before(i) + u'.';
                pos_ = i + 1;
            }
        } else if (c == u'<') {
            // The name gathered so far, plus the text before '<', becomes the trimmed display
            // name.
            item_.name = trim(item_.name + before(i));
            inAngle_ = inAddress_ = true;
            pos_ = i + 1;
        } else if (c == u'>') {
            // Text after '>' falls to the name, because target() follows inAddress_.
            inAddress_ = afterAt_ = false;
            item_.address += trim(before(i));
            pos_ = i + 1;
        } else if (c == u'@') {
            afterAt_ = true;
            if (!inAddress_ && inAngle_) {
                // An "@" after the closing ">", as in a trailing comment holding one.
                item_.name += t_.mid(pos_);
                return false;
            }
            inAddress_ = true;
            item_.address += before(i) + u'@';
            pos_ = i + 1;
        } else if (c == u'\\') {
            if (inQuote_) target() += before(i) + t_.mid(i + 1, 1);
            // A backslash always skips the next character, and keeps it literally only inside
            // quotes; std::min keeps pos_ in range when the backslash ends the text.
            pos_ = std::min(i + 2, t_.size());
        }
        return true;
    }

    qsizetype nextPosition() const {
        // Inside a comment, only parentheses and backslashes matter.
        if (depth_ > 0) return firstOf(t_, pos_, u"()\\");
        // The last quote, not the first: a name with unescaped inner quotes stays whole.
        if (inQuote_) return lastOf(t_, pos_, u"\"\\");
        if (afterAt_) return firstOf(t_, pos_, inAngle_ ? QStringView(u".>(") : QStringView(u".( "));
        if (inAddress_) return firstOf(t_, pos_, u"\"(@>");
        return firstOf(t_, pos_, u"(\"< @\t");
    }

    const QString t_;
    qsizetype pos_ = 0;
    EmailAddress item_;
    bool inAddress_ = false, inAngle_ = false, inQuote_ = false, afterAt_ = false;
    int depth_ = 0;
};

}  // namespace

EmailAddress parseAddress(const QString& text) { return AddressScan(text).run(); }

// The list is emptied first, so a blank value leaves it empty.
void parseAddressList(const QString& value, EmailAddressList& list) {
    list.clear();
    if (isBlankText(value)) return;
    const QStringView delimiters(u":;(\", \t");
    if (firstOf(value, 0, delimiters) < 0) {
        list.append(parseAddress(trimLeft(value)));
        return;
    }
    const auto addUnlessEmpty = [&](const QString& text) {
        const EmailAddress item = parseAddress(trimLeft(text));
        if (!isEmptyEntry(item)) list.append(item);
    };
    QString pending;  // the text of the address being gathered
    qsizetype pos = 0;
    int depth = 0;
    bool inQuote = false;
    qsizetype i = firstOf(value, 0, delimiters);
    while (i >= 0) {
        const QChar c = value[i];
        const QString upTo = value.mid(pos, i - pos);
        qsizetype next = i + 1;
        if (c == u':') {
            // In "team: a@x, b@y;", the text "team" is discarded here.
            pending.clear();  // a group name
        } else if (c == u';') {
            pending += upTo;
            // A blank piece before ';' is skipped; otherwise the entry is added even if it parses
            // to nothing, unlike at a comma.
            if (!isBlankText(pending)) {
                list.append(parseAddress(trimLeft(pending)));
                pending.clear();
            }
        } else if (c == u',') {
            // Commas inside quotes or comments never reach this branch, because the search at the
            // end of the loop leaves ',' out there.
            addUnlessEmpty(pending + upTo);
            pending.clear();
        } else if (c == u'\\') {
            next = std::min(i + 2, value.size());
            // The backslash and the character after it are kept for AddressScan to unescape.
            pending += value.mid(pos, next - pos);
        } else {
            if (c == u'(') ++depth;
            if (c == u')') --depth;
            if (c == u'"') inQuote = !inQuote;
            pending += upTo + c;
        }
        pos = next;
        i = depth > 0 ? firstOf(value, pos, u"()\\") : inQuote ? firstOf(value, pos, u"\"\\") : firstOf(value, pos, delimiters);
    }
    const QString rest = value.mid(pos);
    // Whatever follows the last delimiter forms the final entry, unless both it and the pending
    // text are blank.
    if (!isBlankText(pending) || !isBlankText(rest)) addUnlessEmpty(pending + rest);
}

// "\"Jo\" x" gives "Jo", and text after the closing quote is dropped; without a closing quote,
// everything after the opening one is returned.
QString unquoteName(const QString& name) {
    if (!name.startsWith(u'"')) return name;
    const qsizetype close = name.indexOf(u'"', 1);
    return name.mid(1, close < 0 ? -1 : close - 1);
}
