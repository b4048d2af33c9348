#pragma once

#include <QColor>
#include <QImage>

// How many opaque pixels of `image` are close to `colour`: whether a mark of
// that colour is in the picture, and about how large.
inline int pixelsLike(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && qAbs(pixel.red() - colour.red()) < 40 &&
                qAbs(pixel.green() - colour.green()) < 40 && qAbs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

// The colours of the tray icon's marks: the count's badge and the warning sign.
inline const QColor BadgeRed(220, 38, 38);
inline const QColor WarningAmber(245, 158, 11);
