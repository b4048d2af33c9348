/*
 * Gives the skinned windows their resources and building blocks. It supplies resource paths for
 * the skin pictures and the program icon, and fonts set in pixels with a fallback family. It also
 * creates labels and controls as children of a parent at fixed pixel places.
 */
#include "ui/dialogs/skin.h"

namespace Skin {

QString picturePath(const QString& name) { return QStringLiteral(":/skin/%1.png").arg(name); }

QPixmap picture(const QString& name) { return QPixmap(picturePath(name)); }

QIcon programIcon() {
    QIcon icon;
    // One file is added per listed size, so Qt can pick the closest resolution for each place the
    // icon is drawn.
    for (const int size : {16, 22, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/pendrake-%1.png").arg(size));
    return icon;
}

namespace {
QFont font(const QStringList& families, int pixels, bool bold) {
    QFont result;
    // The families form an ordered fallback list; the first one installed is used.
    result.setFamilies(families);
    // Pixel size rather than point size keeps text height tied to the fixed pixel layouts,
    // whatever the screen's DPI setting.
    result.setPixelSize(pixels);
    result.setBold(bold);
    return result;
}
}  // namespace

QFont arial(int pixels, bool bold) {
    return font({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, pixels, bold);
}

QFont verdana(int pixels, bool bold) {
    return font({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}, pixels, bold);
}

QFont msSansSerif(int pixels) {
    return font({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")}, pixels, false);
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* label(QWidget* parent, const QString& text, int left, int top) {
    auto* result = new QLabel(text, parent);
    result->move(left, top);
    result->adjustSize();
    return result;
}

QLabel* rightAlignedLabel(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* result = new QLabel(text, parent);
    result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QSize needed = result->sizeHint();
    // The label is never narrower than its text, and extra width grows leftwards. For example,
    // left 10, width 80 and a text needing 100 give x=-10 and width 100, so the right edge stays
    // at 90.
    const int shownWidth = std::max(width, needed.width());
    result->setGeometry(left + width - shownWidth, top, shownWidth, needed.height());
    return result;
}

QLabel* fixedLabel(QWidget* parent, const QString& text, const QRect& place, Qt::Alignment alignment, bool wordWrap) {
    auto* result = new QLabel(text, parent);
    result->setGeometry(place);
    result->setAlignment(alignment);
    result->setWordWrap(wordWrap);
    return result;
}

void tabOrder(std::initializer_list<QWidget*> controls) {
    // Chains each neighbouring pair, so {a, b, c} sets a→b, then b→c. The list needs at least one
    // control, since the loop starts by comparing begin()+1 with end().
    for (auto it = controls.begin(); it + 1 != controls.end(); ++it) QWidget::setTabOrder(*it, *(it + 1));
}

}  // namespace Skin
