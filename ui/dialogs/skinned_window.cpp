/*
 * Implements the frameless picture window under every skinned dialog. The constructor lays down
 * the background and title from a Layout. Subclasses then register buttons with addButton, and
 * optionally a close button and Esc fields. Before each showing, setVisible centres the window,
 * then showEvent calls prepareForShowing. Presses on the drag strip move the window, through the
 * platform or by hand. An event filter on the background and the Esc fields resets hover and
 * closes on Esc.
 */
#include "ui/dialogs/skinned_window.h"

#include "ui/dialogs/skin.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

SkinnedWindow::SkinnedWindow(const Layout& layout)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      backgroundPicture(new QLabel(this)),
      titleLabel(new QLabel(this)),
      escapeCloses_(layout.escapeCloses) {
    setWindowTitle(layout.title);
    setSurface(layout.clientSize, layout.background);
    setFont(Skin::arial(11));

    backgroundPicture->setMouseTracking(true);
    // Mouse tracking makes the background report moves with no button held, and eventFilter turns
    // these into backgroundHovered.
    backgroundPicture->installEventFilter(this);

    titleLabel->setFont(Skin::verdana(16, true));
    Skin::setTextColour(titleLabel, Qt::black);
    titleLabel->move(layout.titleAt);
}

bool SkinnedWindow::isDragStrip(const QPoint& globalPosition) const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // The strip is everything above the title label's top, so a title at y=38 gives a 38-pixel
    // strip. A width of -1 means the full width; otherwise only x left of the close button counts.
    if (globalPosition.y() >= origin.y() + titleLabel->y()) return false;
    return dragStripWidth_ < 0 || globalPosition.x() < origin.x() + dragStripWidth_;
}

void SkinnedWindow::setActionTitle(const QString& text) {
    titleLabel->setText(text);
    titleLabel->adjustSize();
}

void SkinnedWindow::setSurface(const QSize& clientSize, const QString& background) {
    setFixedSize(clientSize);
    // The background label is resized to the new client rect, so the picture covers the whole
    // window.
    backgroundPicture->setGeometry(rect());
    backgroundPicture->setPixmap(Skin::picture(background));
}

void SkinnedWindow::addButton(ImageButton& button) {
    buttons_.push_back(&button);
    // Buttons are kept by pointer, so each must live as long as the window, as member buttons do.
    connect(&button, &ImageButton::hovered, this, [this, &button] { hoverButton(button); });
}

void SkinnedWindow::setCloseButton(const ImageButton& button) { dragStripWidth_ = button.normalPicture->x(); }

void SkinnedWindow::closeOnEscape(std::initializer_list<QWidget*> fields) {
    for (QWidget* field : fields) field->installEventFilter(this);
}

void SkinnedWindow::hoverButton(ImageButton& button) {
    // Returning early when the button is already lit keeps repeated pointer moves from resetting
    // and relighting it.
    if (button.highlighted()) return;
    resetHover();
    button.setHighlighted(true);
}

void SkinnedWindow::resetHover() {
    for (ImageButton* button : buttons_)
        if (button->highlighted()) button->setHighlighted(false);
}

int SkinnedWindow::execFor(QWidget* owner) {
    // The flags are saved and passed back because setParent without them resets window flags. That
    // would lose Qt::Dialog and the frameless hint.
    const Qt::WindowFlags flags = windowFlags();
    // A window with a parent is transient for it; the shared dialogs go back to
    // having none afterwards, so no owner ever takes them along when it goes.
    setParent(owner ? owner->window() : nullptr, flags);
    const int result = exec();
    setParent(nullptr, flags);
    return result;
}

void SkinnedWindow::setVisible(bool visible) {
    // Placed before it is mapped: a window moved once on screen is where the
    // window manager put it until the move arrives, and a drop-down list
    // opened meanwhile pops up at the stale place.
    if (visible && !isVisible()) {
        const QWidget* owner = parentWidget();
        const QRect area = owner ? owner->frameGeometry()
                           : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                              : QRect();
        // Centres on the owner's frame, else on the primary screen; with neither, the position is
        // left as it was.
        if (area.isValid()) move(area.center() - rect().center());
    }
    QDialog::setVisible(visible);
}

void SkinnedWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) prepareForShowing();
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event) {
    // Esc closes where the window allows it; no other key does anything here.
    if (escapeCloses_ && event->key() == Qt::Key_Escape) close();
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (event->button() != Qt::LeftButton || !isDragStrip(global)) return;
    // startSystemMove hands the drag to the window manager; only when it returns false is the
    // offset kept for moving by hand.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // For example, a press at global (500,300) with the window at (400,250) keeps (100,50). A move
    // to (520,310) then puts the window at (420,260).
    dragOffset_ = global - pos();
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_) move(event->globalPosition().toPoint() - *dragOffset_);
}

// Any release clears the offset, which ends a drag by hand.
void SkinnedWindow::mouseReleaseEvent(QMouseEvent*) { dragOffset_.reset(); }

bool SkinnedWindow::eventFilter(QObject* watched, QEvent* event) {
    // Pointer moves over the background go to backgroundHovered, which by default unlights every
    // button.
    if (watched == backgroundPicture && event->type() == QEvent::MouseMove) {
        backgroundHovered();
    } else if (watched != backgroundPicture && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Consuming the Esc keeps the field from handling it as well.
        return true;
    }
    return false;
}
