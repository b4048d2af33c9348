#include "mail/html_text.h"

#include "mail/html_entities.h"
#include "mail/text_rules.h"
#include "mail/undeclared_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// What an element does to the text around it.
enum class Role {
    Inline,     // nothing
    Block,      // starts and ends a line
    Paragraph,  // the same, with an empty line before and after
    LineBreak,  // <br>
    ListItem,   // a line that starts with a bullet
    Cell,       // set apart from the cell before it
    Link,       // <a href>
    Preformatted,
    Hidden,     // its content is never shown (style sheets, scripts, the title)
};

struct ElementRole {
    const char* name;
    Role role;
};

// Sorted by name, for a binary search.
constexpr ElementRole ElementRoles[] = {
    {"a", Role::Link},           {"address", Role::Block},    {"article", Role::Block},
    {"aside", Role::Block},      {"blockquote", Role::Paragraph}, {"br", Role::LineBreak},
    {"caption", Role::Block},    {"center", Role::Block},     {"dd", Role::Block},
    {"details", Role::Block},    {"div", Role::Block},        {"dl", Role::Paragraph},
    {"dt", Role::Block},         {"fieldset", Role::Block},   {"figcaption", Role::Block},
    {"figure", Role::Block},     {"footer", Role::Block},     {"form", Role::Block},
    {"h1", Role::Paragraph},     {"h2", Role::Paragraph},     {"h3", Role::Paragraph},
    {"h4", Role::Paragraph},     {"h5", Role::Paragraph},     {"h6", Role::Paragraph},
    {"header", Role::Block},     {"hr", Role::Paragraph},     {"li", Role::ListItem},
    {"main", Role::Block},       {"nav", Role::Block},        {"ol", Role::Paragraph},
    {"p", Role::Paragraph},      {"pre", Role::Preformatted}, {"script", Role::Hidden},
    {"section", Role::Block},    {"style", Role::Hidden},     {"summary", Role::Block},
    {"table", Role::Block},      {"td", Role::Cell},          {"template", Role::Hidden},
    {"th", Role::Cell},          {"title", Role::Hidden},     {"tr", Role::Block},
    {"ul", Role::Paragraph},
};

bool isHtmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiAlphanumeric(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); }

// Characters that take no room: soft hyphens and the zero-width ones that
// newsletters pad their preview text with.
bool isInvisible(char32_t c) {
    return c == 0xAD || c == 0x34F || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

Role roleOf(QStringView name) {
    char key[12];
    if (name.size() >= qsizetype(sizeof key)) return Role::Inline;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        key[i] = c >= u'A' && c <= u'Z' ? char(c + 32) : char(c & 0x7F);
    }
    key[name.size()] = '\0';
    const auto found = std::lower_bound(std::begin(ElementRoles), std::end(ElementRoles), key,
                                        [](const ElementRole& element, const char* k) { return std::strcmp(element.name, k) < 0; });
    return found != std::end(ElementRoles) && std::strcmp(found->name, key) == 0 ? found->role : Role::Inline;
}

// The character a numeric reference stands for, as a browser reads it: the
// C1 range as windows-1252, nothing valid as U+FFFD.
char32_t numericReference(char32_t value) {
    if (value >= 0x80 && value < 0xA0) return windows1252Char(static_cast<unsigned char>(value));
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0xFFFD;
    return value;
}

// References a browser still reads without their ";", when no letter,
// digit or "=" follows (so "?a=1&copy=2" in an address stays as it is).
bool isLegacyReference(QStringView name) {
    for (const char* legacy : {"amp", "lt", "gt", "quot", "nbsp", "copy", "reg"})
        if (name == QLatin1StringView(legacy)) return true;
    return false;
}

// Link text and address are the same for a reader when they differ only by
// a scheme, a mailto:, a trailing slash or the case of letters.
QStringView comparableAddress(QStringView text) {
    text = text.trimmed();
    for (const char* prefix : {"mailto:", "http://", "https://"})
        if (text.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive)) text = text.sliced(qsizetype(std::strlen(prefix)));
    if (text.endsWith(u'/')) text.chop(1);
    return text;
}

bool sameAddress(QStringView a, QStringView b) {
    return comparableAddress(a).compare(comparableAddress(b), Qt::CaseInsensitive) == 0;
}

bool isShownAddress(const QString& href) {
    return !href.isEmpty() && !href.startsWith(u'#') && !href.startsWith(QLatin1StringView("javascript:"), Qt::CaseInsensitive);
}

// The lines as they are written: white space collapsed, empty lines only where a
// break or a paragraph asks for them.
class LineWriter {
public:
    void character(char32_t c, bool preformatted) {
        if (isInvisible(c)) return;
        if (!preformatted && c < 0x80 && isHtmlSpace(QChar(c))) {
            pendingSpace_ = true;
            return;
        }
        if (preformatted && c == u'\r') return;
        if (preformatted && c == u'\n') {
            lineBreak();
            return;
        }
        if (QChar::requiresSurrogates(c)) {
            const char16_t pair[] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
            append(QStringView(pair, 2), preformatted);
        } else {
            const char16_t single = char16_t(c);
            append(QStringView(&single, 1), preformatted);
        }
    }
    // Runs of characters that need no care go into the line whole.
    void text(QStringView text, bool preformatted) {
        qsizetype at = 0;
        while (at < text.size()) {
            qsizetype end = at;
            while (end < text.size() && text[end].unicode() > 0x20 && !isInvisible(text[end].unicode())) ++end;
            if (end == at) {
                character(text[at++].unicode(), preformatted);
                continue;
            }
            append(text.sliced(at, end - at), preformatted);
            at = end;
        }
    }
    void space() { pendingSpace_ = true; }
    void lineBreak() {
        startText();
        endLine();
    }
    void blockBreak() {
        if (!line_.isEmpty()) endLine();
        pendingSpace_ = false;
    }
    void paragraphBreak() {
        blockBreak();
        blankWanted_ = true;
    }
    void bullet() {
        blockBreak();
        startText();
        line_ = QStringLiteral("\u2022 ");
    }
    void startLink(QString href) {
        endLink();
        href_ = std::move(href);
        linkText_.clear();
        inLink_ = true;
    }
    void endLink() {
        if (!inLink_) return;
        inLink_ = false;
        if (!isShownAddress(href_) || QStringView(linkText_).trimmed().isEmpty() || sameAddress(linkText_, href_)) return;
        space();
        text(QString(u'(' + href_ + u')'), false);
    }
    QStringList finish() {
        endLink();
        if (!line_.isEmpty()) endLine();
        while (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
        return std::move(lines_);
    }

private:
    // Text that goes into the line as it is, after the space that white space before it left.
    void append(QStringView text, bool preformatted) {
        startText();
        if (pendingSpace_ && !preformatted && !line_.isEmpty() && !line_.endsWith(u' ')) {
            line_ += u' ';
            if (inLink_) linkText_ += u' ';
        }
        pendingSpace_ = false;
        line_ += text;
        if (inLink_) linkText_ += text;
    }
    // Before the first character of a line: the empty line a paragraph asked for.
    void startText() {
        if (!line_.isEmpty()) return;
        if (blankWanted_ && !lines_.isEmpty() && !lines_.last().isEmpty()) lines_.append(QString());
        blankWanted_ = false;
    }
    // Trailing blanks go; of several empty lines in a row one stays, none at the top.
    void endLine() {
        while (!line_.isEmpty() && (line_.back() == u' ' || line_.back() == u'\t' || line_.back() == QChar(0xA0)))
            line_.chop(1);
        if (!line_.isEmpty() || (!lines_.isEmpty() && !lines_.last().isEmpty())) lines_.append(line_);
        line_.clear();
        pendingSpace_ = false;
    }

    QStringList lines_;
    QString line_;
    bool pendingSpace_ = false;
    bool blankWanted_ = false;
    bool inLink_ = false;
    QString href_;
    QString linkText_;
};

class HtmlReader {
public:
    explicit HtmlReader(QStringView html) : html_(html) {}

    QStringList read() {
        while (at_ < html_.size()) {
            const QChar c = html_[at_];
            if (c == u'<') {
                markup();
            } else if (c == u'&') {
                writer_.character(reference(), preformatted_ > 0);
            } else {
                qsizetype end = at_ + 1;
                while (end < html_.size() && html_[end] != u'<' && html_[end] != u'&') ++end;
                writer_.text(html_.sliced(at_, end - at_), preformatted_ > 0);
                at_ = end;
            }
        }
        return writer_.finish();
    }

private:
    QChar peek(qsizetype offset) const { return at_ + offset < html_.size() ? html_[at_ + offset] : QChar(); }

    // At "&": the character of a reference, or "&" itself when it is none.
    char32_t reference() {
        const qsizetype start = ++at_;
        if (peek(0) == u'#') {
            const bool hex = peek(1) == u'x' || peek(1) == u'X';
            qsizetype end = start + (hex ? 2 : 1);
            char32_t value = 0;
            bool any = false;
            for (; end < html_.size(); ++end) {
                const int digit = hex ? hexDigitValue(html_[end]) : isAsciiDigit(html_[end]) ? html_[end].unicode() - u'0' : -1;
                if (digit < 0) break;
                value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
                any = true;
            }
            if (!any) return u'&';
            at_ = end < html_.size() && html_[end] == u';' ? end + 1 : end;
            return numericReference(value);
        }
        qsizetype end = start;
        while (end < html_.size() && end - start < 32 && isAsciiAlphanumeric(html_[end])) ++end;
        const QStringView name = html_.sliced(start, end - start);
        if (end < html_.size() && html_[end] == u';') {
            if (const char32_t c = htmlEntity(name)) {
                at_ = end + 1;
                return c;
            }
        } else if (isLegacyReference(name) && (end >= html_.size() || html_[end] != u'=')) {
            at_ = end;
            return htmlEntity(name);
        }
        return u'&';
    }

    // At "<": a tag, a comment or a declaration is read past; a "<" that starts none of them is text.
    void markup() {
        const QChar next = peek(1);
        if (next == u'!') {
            const bool comment = html_.sliced(at_).startsWith(u"<!--");
            const qsizetype end = comment ? html_.indexOf(u"-->", at_ + 4) : html_.indexOf(u'>', at_);
            at_ = end < 0 ? html_.size() : end + (comment ? 3 : 1);
        } else if (next == u'?') {
            const qsizetype end = html_.indexOf(u'>', at_);
            at_ = end < 0 ? html_.size() : end + 1;
        } else if (isAsciiLetter(next) || (next == u'/' && isAsciiLetter(peek(2)))) {
            tag();
        } else {
            writer_.character(u'<', preformatted_ > 0);
            ++at_;
        }
    }

    void tag() {
        const bool closing = html_[at_ + 1] == u'/';
        qsizetype pos = at_ + (closing ? 2 : 1);
        const qsizetype nameStart = pos;
        while (pos < html_.size() && !isHtmlSpace(html_[pos]) && html_[pos] != u'/' && html_[pos] != u'>') ++pos;
        const QStringView name = html_.sliced(nameStart, pos - nameStart);
        const Role role = roleOf(name);
        QString href;
        if (!attributes(pos, role == Role::Link && !closing ? &href : nullptr)) {
            at_ = html_.size();  // a tag the document never closes hides the rest, as in a browser
            return;
        }
        at_ = pos;
        apply(role, closing, std::move(href));
        if (role == Role::Hidden && !closing) skipContent(name);
    }

    // Reads the attributes up to the ">" that ends the tag; `pos` moves past
    // it. False when the document ends first. Quotes count only around values.
    bool attributes(qsizetype& pos, QString* href) {
        const qsizetype size = html_.size();
        while (pos < size) {
            const QChar c = html_[pos];
            if (c == u'>') {
                ++pos;
                return true;
            }
            if (isHtmlSpace(c) || c == u'/') {
                ++pos;
                continue;
            }
            const qsizetype nameStart = pos;
            while (pos < size && !isHtmlSpace(html_[pos]) && html_[pos] != u'/' && html_[pos] != u'>' && html_[pos] != u'=')
                ++pos;
            const QStringView name = html_.sliced(nameStart, pos - nameStart);
            while (pos < size && isHtmlSpace(html_[pos])) ++pos;
            if (pos >= size || html_[pos] != u'=') continue;
            ++pos;
            while (pos < size && isHtmlSpace(html_[pos])) ++pos;
            if (pos >= size) return false;
            qsizetype valueStart = pos, valueEnd;
            if (html_[pos] == u'"' || html_[pos] == u'\'') {
                valueStart = pos + 1;
                valueEnd = html_.indexOf(html_[pos], valueStart);
                if (valueEnd < 0) return false;
                pos = valueEnd + 1;
            } else {
                while (pos < size && !isHtmlSpace(html_[pos]) && html_[pos] != u'>') ++pos;
                valueEnd = pos;
            }
            if (href && name.compare(u"href", Qt::CaseInsensitive) == 0)
                *href = decodedValue(html_.sliced(valueStart, valueEnd - valueStart)).trimmed();
        }
        return false;
    }

    // An attribute value with its references decoded.
    static QString decodedValue(QStringView value) {
        if (!value.contains(u'&')) return value.toString();
        HtmlReader reader(value);
        QString decoded;
        while (reader.at_ < value.size()) {
            const char32_t c = value[reader.at_] == u'&' ? reader.reference() : value[reader.at_++].unicode();
            decoded += QChar::requiresSurrogates(c) ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
        }
        return decoded;
    }

    void apply(Role role, bool closing, QString href) {
        switch (role) {
        case Role::Inline:
        case Role::Hidden: break;
        case Role::Block: writer_.blockBreak(); break;
        case Role::Paragraph: writer_.paragraphBreak(); break;
        case Role::LineBreak: writer_.lineBreak(); break;
        case Role::ListItem:
            if (closing)
                writer_.blockBreak();
            else
                writer_.bullet();
            break;
        case Role::Cell:
            if (!closing) writer_.space();
            break;
        case Role::Link:
            if (closing)
                writer_.endLink();
            else
                writer_.startLink(std::move(href));
            break;
        case Role::Preformatted:
            writer_.paragraphBreak();
            preformatted_ += closing ? (preformatted_ > 0 ? -1 : 0) : 1;
            break;
        }
    }

    // Past the end tag of a hidden element, or to the end when it has none.
    void skipContent(QStringView name) {
        const QString endTag = QStringLiteral("</") + name.toString();
        qsizetype end = at_;
        while ((end = html_.indexOf(endTag, end, Qt::CaseInsensitive)) >= 0) {
            const qsizetype after = end + endTag.size();
            if (after >= html_.size() || isHtmlSpace(html_[after]) || html_[after] == u'>' || html_[after] == u'/') break;
            end = after;
        }
        if (end < 0) {
            at_ = html_.size();
            return;
        }
        const qsizetype close = html_.indexOf(u'>', end);
        at_ = close < 0 ? html_.size() : close + 1;
    }

    QStringView html_;
    qsizetype at_ = 0;
    int preformatted_ = 0;
    LineWriter writer_;
};

}  // namespace

QStringList htmlTextLines(QStringView html) { return HtmlReader(html).read(); }
