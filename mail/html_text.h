#pragma once

#include <QStringList>
#include <QStringView>

// The readable text of an HTML document, as lines: tags removed, block
// elements on lines of their own (paragraphs, headings, lists and quotes
// apart by one empty line), character references decoded, style sheets,
// scripts and the title left out, and each link shown as "text (address)"
// where the two differ. White space collapses as a browser collapses it,
// except inside <pre>. One pass over the document, whatever its markup.
QStringList htmlTextLines(QStringView html);
