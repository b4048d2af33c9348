#pragma once

#include "ui/dialogs/image_button.h"

#include <QDialog>
#include <QLabel>
#include <QPoint>
#include <QSize>
#include <optional>
#include <vector>

// A borderless window of fixed size whose whole surface is a picture: the
// background `backgroundPicture`, the title `titleLabel` and picture buttons. It is
// placed before every showing, centred on the window that opened it or on the
// desktop, and dragged by the strip above its title (left of the close button,
// where it has one). Esc closes the windows that ask for it; Enter presses nothing.
class SkinnedWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* const backgroundPicture;
    QLabel* const titleLabel;

    // The drag strip rule: true where a press drags the window (the caption
    // area), false where it reaches the window's controls.
    bool isDragStrip(const QPoint& globalPosition) const;

    // Shows the window modally for `owner`, the window that opens it (none for
    // the tray): transient for it, so every window manager keeps it above its
    // owner (also above a top-most one), and centred on it.
    int execFor(QWidget* owner);

    void setVisible(bool visible) override;

protected:
    struct Layout {
        QString title;  // the window title, not drawn
        QSize clientSize;
        QString background;
        QPoint titleAt;
        bool escapeCloses = true;  // false: only the fields given to closeOnEscape close on Esc
    };
    explicit SkinnedWindow(const Layout& layout);

    // The title label's text; the label sizes itself to it.
    void setActionTitle(const QString& text);
    // Gives the window another size and the background picture drawn for it.
    void setSurface(const QSize& clientSize, const QString& background);
    // Registers a picture button for the hover rule: one highlighted at a time.
    void addButton(ImageButton& button);
    // Keeps the drag strip left of the close button, so the button stays clickable.
    void setCloseButton(const ImageButton& button);
    void closeOnEscape(std::initializer_list<QWidget*> fields);

    // Hover on one button: the others reset, this one shows its hover picture.
    void hoverButton(ImageButton& button);
    // Every highlighted button back to normal.
    void resetHover();
    // Runs at every showing, once the window is in place.
    virtual void prepareForShowing() {}
    // The pointer moving over the background picture.
    virtual void backgroundHovered() { resetHover(); }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<ImageButton*> buttons_;
    int dragStripWidth_ = -1;  // the whole width when there is no close button
    bool escapeCloses_;
    // Where the pointer grabbed the window, when the platform cannot move it itself.
    std::optional<QPoint> dragOffset_;
};
