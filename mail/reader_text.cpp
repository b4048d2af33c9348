#include "mail/reader_text.h"

#include "mail/header_values.h"
#include "mail/html_text.h"

#include <vector>

namespace {

QStringList shownLines(const QString& contentType, const QStringList& lines) {
    if (!isMediaType(contentType, QStringLiteral("text/html"))) return lines;
    return htmlTextLines(lines.join(u'\n'));
}

bool hasText(const QStringList& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
}

// The parts as a tree: the children of every part, and of the message itself (the last entry).
class PartTree {
public:
    explicit PartTree(const MessageParts& parts) : parts_(parts), root_(int(parts.size())), children_(parts.size() + 1) {
        for (int i = 0; i < int(parts.size()); ++i) {
            const int parent = parts[i]->parentPart;
            // A parent comes before its children; anything else is read as top level.
            children_[parent >= 0 && parent < i ? parent : root_].push_back(i);
        }
    }

    void appendText(const QString& messageType, QStringList& lines) const { appendContent(root_, messageType, lines); }

private:
    void appendPart(int index, QStringList& lines) const {
        if (const auto* text = dynamic_cast<const TextPart*>(parts_[index].get()))
            appendContent(index, text->contentType, lines);
    }

    // A multipart's own Body is its preamble, which readers ignore.
    void appendContent(int index, const QString& contentType, QStringList& lines) const {
        if (isMediaType(contentType, QStringLiteral("multipart/alternative"))) {
            if (const int best = bestAlternative(index); best >= 0) appendPart(best, lines);
        } else if (isMediaType(contentType, QStringLiteral("multipart")) || index == root_) {
            for (const int child : children_[index]) appendPart(child, lines);
        } else {
            lines += shownLines(contentType, static_cast<const TextPart&>(*parts_[index]).body);
        }
    }

    // The plain text when the alternative has one with text in it; else its
    // last HTML or multipart part, the richest that reads as text; else its last text part.
    int bestAlternative(int index) const {
        int rich = -1, last = -1;
        for (const int child : children_[index]) {
            const auto* text = dynamic_cast<const TextPart*>(parts_[child].get());
            if (!text) continue;
            if (isMediaType(text->contentType, QStringLiteral("text/plain")) && hasText(text->body)) return child;
            if (isMediaType(text->contentType, QStringLiteral("text/html")) ||
                isMediaType(text->contentType, QStringLiteral("multipart")))
                rich = child;
            last = child;
        }
        return rich >= 0 ? rich : last;
    }

    const MessageParts& parts_;
    const int root_;
    std::vector<std::vector<int>> children_;
};

}  // namespace

QStringList readerText(const MailMessage& msg) {
    QStringList lines;
    PartTree(msg.parts).appendText(msg.contentType, lines);
    return lines.isEmpty() ? shownLines(msg.contentType, msg.body) : lines;
}
