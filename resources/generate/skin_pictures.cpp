// Draws the skin of the borderless windows, the tray and application icon and
// the small glyphs of the style sheet: calm emerald accents on light slate.
// Usage: skin_pictures <resources folder>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

namespace Colour {
// These are fixed RGB values. In each family the number in the name rises as the shade darkens,
// from near-white at 50 to the darkest value.
const QColor Emerald900(6, 78, 59);
const QColor Emerald700(4, 120, 87);
const QColor Emerald600(5, 150, 105);
const QColor Emerald500(16, 185, 129);
const QColor Emerald400(52, 211, 153);
const QColor Emerald100(209, 250, 229);
const QColor Emerald50(236, 253, 245);
const QColor Slate50(248, 250, 252);
const QColor Slate100(241, 245, 249);
const QColor Slate200(226, 232, 240);
const QColor Slate300(203, 213, 225);
const QColor Slate400(148, 163, 184);
const QColor Slate500(100, 116, 139);
const QColor Slate600(71, 85, 105);
}  // namespace Colour

// main sets this once, before any save, and every output path is built under it.
QString outputFolder;

void save(const QImage& image, const QString& name) {
    const QString path = outputFolder + u'/' + name;
    // Missing subfolders such as skin/ or icons/ are created first. A failed write prints the path
    // to stderr and exits with status 1.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage transparentImage(int width, int height) {
    // Premultiplied ARGB cleared to transparent, so any pixel the painter leaves untouched stays
    // see-through in the PNG.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A window surface: white fading to light slate, a thin emerald band along the
// top edge, a faint emerald glow in the upper right, a tinted footer behind the
// buttons and a slate frame (the windows have no frame of their own).
QImage background(int width, int height, int footerTop) {
    // RGB32 has no alpha. That is enough here because the surface gradient below covers every
    // pixel.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient surface(0, 0, 0, height);
    surface.setColorAt(0, Qt::white);
    surface.setColorAt(1, Colour::Slate100);
    painter.fillRect(image.rect(), surface);

    // The glow's centre sits above the image near its right edge, so only its lower part shows.
    // For 250x200 the centre is (230, -20) with radius 187.5, and the alpha falls from 46 to 0.
    QRadialGradient glow(QPointF(width * 0.92, -height * 0.1), width * 0.75);
    glow.setColorAt(0, QColor(16, 185, 129, 46));
    glow.setColorAt(1, QColor(16, 185, 129, 0));
    painter.fillRect(image.rect(), glow);

    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, Colour::Emerald700);
    band.setColorAt(0.55, Colour::Emerald500);
    band.setColorAt(1, Colour::Emerald400);
    // The band covers rows 0 to 4. The inner white frame drawn later starts at y 5, just below it.
    painter.fillRect(QRect(0, 0, width, 5), band);

    // The footer runs from footerTop to the bottom edge. For example, the 250x200 dialog with
    // footerTop 144 gets a 56-pixel footer.
    const QRect footer(0, footerTop, width, height - footerTop);
    QLinearGradient footerFill(0, footer.top(), 0, footer.bottom());
    footerFill.setColorAt(0, QColor(236, 241, 246));
    footerFill.setColorAt(1, QColor(226, 232, 240));
    painter.fillRect(footer, footerFill);
    painter.setPen(Colour::Slate300);
    // A slate line with a translucent white line one row below it gives the footer's top edge a
    // groove. Running from x 1 to width-2 keeps both lines off the outer frame column.
    painter.drawLine(1, footerTop, width - 2, footerTop);
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawLine(1, footerTop + 1, width - 2, footerTop + 1);

    // Antialiasing is turned off for the frames so the one-pixel rectangles land on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(255, 255, 255, 150));
    // With a one-pixel pen, drawRect covers width+1 by height+1 pixels, which is why the sizes are
    // reduced. The inner frame spans (1,5) to (width-2, height-2), and the outer one spans 0 to
    // width-1.
    painter.drawRect(1, 5, width - 3, height - 7);
    painter.setPen(Colour::Slate400);
    painter.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// The colours of one button state: the gradient's top and bottom and the outline.
struct ButtonLook {
    QColor top;
    QColor bottom;
    QColor border;
};

// A rounded button face with a soft highlight along its top and a shadow line below.
QImage button(int width, int height, const ButtonLook& look) {
    QImage image = transparentImage(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(15, 23, 42, 28));
    // A translucent dark copy, one pixel lower than the face and drawn first, shows 1.5 pixels
    // below the face's bottom as the shadow line.
    painter.drawRoundedRect(QRectF(0.5, 1.5, width - 1, height - 1.5), 6, 6);

    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    painter.setBrush(fill);
    painter.setPen(QPen(look.border, 1));
    // The 0.5 offsets centre the one-pixel outline on pixel rows, so it stays sharp under
    // antialiasing.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 2), 6, 6);

    painter.setPen(QPen(QColor(255, 255, 255, 170), 1));
    // The highlight starts and ends 6 pixels in, which matches the corner radius, so it stays on
    // the straight part of the top edge.
    painter.drawLine(QPointF(6, 1.5), QPointF(width - 6, 1.5));
    return image;
}

// The close button: a small slate cross on a light disc.
QImage closeButton() {
    // The ellipse's rectangle, 0.5 to 18.5, keeps the outline inside the 19x19 image. The cross
    // arms run from 6.3 to 12.7, symmetric about the centre at 9.5.
    QImage image = transparentImage(19, 19);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Colour::Slate300, 1));
    painter.setBrush(Colour::Slate50);
    painter.drawEllipse(QRectF(0.5, 0.5, 18, 18));
    painter.setPen(QPen(Colour::Slate600, 1.7, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6.3, 6.3), QPointF(12.7, 12.7));
    painter.drawLine(QPointF(12.7, 6.3), QPointF(6.3, 12.7));
    return image;
}

// The folder button of the sound file: an emerald folder with a sheet peeking out.
QImage folderButton() {
    QImage image = transparentImage(24, 24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The back of the folder, with its tab between x 4.5 and 11, is drawn first. The sheet and
    // then the front panel are painted over it.
    QPainterPath back;
    back.moveTo(2.5, 6);
    back.quadTo(2.5, 4, 4.5, 4);
    back.lineTo(9, 4);
    back.lineTo(11, 6.5);
    back.lineTo(19.5, 6.5);
    back.quadTo(21.5, 6.5, 21.5, 8.5);
    back.lineTo(21.5, 19);
    back.lineTo(2.5, 19);
    back.closeSubpath();
    painter.setPen(QPen(Colour::Emerald700, 1));
    painter.setBrush(Colour::Emerald600);
    painter.drawPath(back);

    painter.setPen(QPen(Colour::Slate300, 1));
    painter.setBrush(Colour::Slate50);
    painter.drawRect(QRectF(5.5, 8.5, 13, 8));

    // The gradient spans y 10 to 20 to cover the front panel's 10.5 to 19.5.
    QLinearGradient front(0, 10, 0, 20);
    front.setColorAt(0, Colour::Emerald400);
    front.setColorAt(1, Colour::Emerald500);
    painter.setPen(QPen(Colour::Emerald700, 1));
    painter.setBrush(front);
    painter.drawRoundedRect(QRectF(2.5, 10.5, 19, 9), 1.5, 1.5);
    return image;
}

// The colours of the icon tile's gradient and of the envelope flap's stroke.
struct TileLook {
    QColor top;
    QColor bottom;
    QColor flap;
};
// icon uses this look when no look is passed.
const TileLook EmeraldTile{Colour::Emerald400, Colour::Emerald700, Colour::Emerald600};
// The tray's look while no mail waits: the same envelope, quiet.
const TileLook SlateTile{Colour::Slate400, Colour::Slate600, Colour::Slate500};

// The application icon, and the tray icon when mail waits: a white envelope on an emerald tile.
QImage icon(int size, const TileLook& look = EmeraldTile) {
    QImage image = transparentImage(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 64-unit grid and scaled by s. For size 16, s is 0.25 and the tile's
    // corner radius becomes 3.5 pixels.
    const qreal s = size / 64.0;

    QLinearGradient tile(0, 0, 0, size);
    tile.setColorAt(0, look.top);
    tile.setColorAt(1, look.bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 14 * s, 14 * s);

    // The envelope is 40 by 27 units, horizontally centred from 12 to 52 on the 64-unit grid.
    const QRectF letter(12 * s, 19 * s, 40 * s, 27 * s);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(letter, 4 * s, 4 * s);
    QPainterPath flap;
    flap.moveTo(letter.left() + 2 * s, letter.top() + 2 * s);
    flap.lineTo(letter.center().x(), letter.top() + 16 * s);
    flap.lineTo(letter.right() - 2 * s, letter.top() + 2 * s);
    painter.setBrush(Qt::NoBrush);
    // qMax keeps the stroke at least one pixel wide. At size 16, 3*s is 0.75, so it is raised to
    // 1.
    painter.setPen(QPen(look.flap, qMax(1.0, 3 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(flap);
    return image;
}

// The tray icon after a check that failed: the quiet envelope with an amber
// warning sign over its lower right corner.
QImage warningIcon(int size) {
    // Paints over the slate icon. The triangle's right corner at x 63 lies past the tile's edge at
    // 62 units.
    QImage image = icon(size, SlateTile);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 64.0;
    QPainterPath sign;
    sign.moveTo(46 * s, 27 * s);
    sign.lineTo(63 * s, 62 * s);
    sign.lineTo(29 * s, 62 * s);
    sign.closeSubpath();
    // The white outline sets the amber sign apart from the envelope beneath it.
    painter.setPen(QPen(Qt::white, qMax(1.0, 3 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(245, 158, 11));
    painter.drawPath(sign);
    const QColor mark(69, 26, 3);
    painter.setPen(QPen(mark, qMax(1.2, 5 * s), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(46 * s, 40 * s), QPointF(46 * s, 50 * s));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    // The dot's radius has a floor of 0.7 pixels. At size 16, 3*s is 0.75, so the floor does not
    // apply.
    painter.drawEllipse(QPointF(46 * s, 56.5 * s), qMax(0.7, 3 * s), qMax(0.7, 3 * s));
    return image;
}

QImage checkMark() {
    QImage image = transparentImage(13, 13);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A short stroke down to the right, then a longer one up to the top right.
    const QPointF tick[] = {{3, 6.8}, {5.4, 9.2}, {10, 3.8}};
    painter.drawPolyline(tick, 3);
    return image;
}

QImage arrowDown(const QColor& colour) {
    QImage image = transparentImage(10, 6);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The chevron is symmetric about x 5 inside the 10x6 image.
    const QPointF chevron[] = {{1.5, 1.2}, {5, 4.6}, {8.5, 1.2}};
    painter.drawPolyline(chevron, 3);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    // A wrong argument count exits with 2, which is distinct from the status 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin_pictures <resources folder>\n");
        return 2;
    }
    outputFolder = QString::fromLocal8Bit(argv[1]);

    // Each window picture is given its size and the y at which its footer begins.
    save(background(250, 200, 144), QStringLiteral("skin/dialog.png"));
    save(background(300, 250, 194), QStringLiteral("skin/window.png"));
    save(background(300, 306, 254), QStringLiteral("skin/options.png"));
    save(background(300, 294, 238), QStringLiteral("skin/mailbox-editor.png"));
    save(background(300, 390, 334), QStringLiteral("skin/mailbox-editor-advanced.png"));

    // Each -a and -b file pair takes the plain and the lit look. The first wide button uses the
    // primary looks, and the second wide button uses quiet and lit.
    const ButtonLook quiet{Qt::white, QColor(232, 237, 243), QColor(169, 182, 198)};
    const ButtonLook lit{Colour::Emerald50, QColor(190, 240, 216), Colour::Emerald500};
    const ButtonLook primary{QColor(227, 248, 238), QColor(186, 236, 212), QColor(52, 185, 138)};
    const ButtonLook primaryLit{QColor(200, 245, 224), QColor(140, 226, 187), Colour::Emerald600};
    save(button(100, 26, quiet), QStringLiteral("skin/button-a.png"));
    save(button(100, 26, lit), QStringLiteral("skin/button-b.png"));
    save(button(124, 26, primary), QStringLiteral("skin/wide-button1-a.png"));
    save(button(124, 26, primaryLit), QStringLiteral("skin/wide-button1-b.png"));
    save(button(124, 26, quiet), QStringLiteral("skin/wide-button2-a.png"));
    save(button(124, 26, lit), QStringLiteral("skin/wide-button2-b.png"));
    save(closeButton(), QStringLiteral("skin/close.png"));
    save(folderButton(), QStringLiteral("skin/folder.png"));
    save(checkMark(), QStringLiteral("skin/check.png"));
    save(arrowDown(Colour::Slate600), QStringLiteral("skin/arrow-down.png"));
    save(arrowDown(Colour::Slate300), QStringLiteral("skin/arrow-down-disabled.png"));
    // The application icon comes in seven sizes, the tray pictures in five sizes up to 64.
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        save(icon(size), QStringLiteral("icons/pendrake-%1.png").arg(size));
    // Mail waiting is the application icon with the count drawn on it at run time.
    for (int size : {16, 22, 32, 48, 64}) {
        save(icon(size, SlateTile), QStringLiteral("icons/tray-no-mail-%1.png").arg(size));
        save(warningIcon(size), QStringLiteral("icons/tray-warning-%1.png").arg(size));
    }
    return 0;
}
