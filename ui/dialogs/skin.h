#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QRect>

// Pictures, fonts and labels of the skinned windows.
namespace Skin {

QString picturePath(const QString& name);
// A picture of the compiled-in skin, ":/skin/<name>.png".
QPixmap picture(const QString& name);

// The program's icon in every size it is drawn at (tray, title bars, task switchers).
QIcon programIcon();

// The fonts the windows are laid out for, at exact pixel sizes; where the
// machine lacks them, the nearest metric-compatible font stands in
// (Liberation Sans for Arial and MS Sans Serif, DejaVu Sans for Verdana).
QFont arial(int pixels, bool bold = false);
QFont verdana(int pixels, bool bold = false);
QFont msSansSerif(int pixels);

void setTextColour(QLabel* label, const QColor& colour);

// A transparent label that sizes itself to its text, as the windows' captions do.
// Right-aligned ones keep their right edge, `left` + `width`, and grow leftwards.
QLabel* label(QWidget* parent, const QString& text, int left, int top);
QLabel* rightAlignedLabel(QWidget* parent, const QString& text, int left, int top, int width);
// A label of fixed size with the given alignment; word-wrapped when asked.
QLabel* fixedLabel(QWidget* parent, const QString& text, const QRect& place, Qt::Alignment alignment,
                   bool wordWrap = false);

// A control of the window at its fixed place.
template <typename Control>
Control* placed(QWidget* parent, const QRect& place) {
    auto* control = new Control(parent);
    control->setGeometry(place);
    return control;
}

// Tab moves through the controls in this order.
void tabOrder(std::initializer_list<QWidget*> controls);

}  // namespace Skin
