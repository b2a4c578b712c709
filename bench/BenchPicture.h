#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

namespace qfm::bench {

/// A picture with some detail, so that its compressed size is realistic.
inline QImage picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 60, 230));
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i) {
        painter.setPen(QColor::fromHsv((seed + i) * 53 % 360, 200, 120));
        painter.drawRect((i * 97 + seed) % width, (i * 61) % height, 120, 40);
        painter.drawLine(0, (i * 43) % height, width, (i * 71) % height);
    }
    return image;
}

} // namespace qfm::bench
