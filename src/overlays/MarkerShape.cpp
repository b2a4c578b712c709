/*
 * Gives a numbered marker its geometry and colours. The shape is a fixed body rectangle joined
 * with one of four pointer triangles, the directions cycle clockwise, and a colour word maps to a
 * background and text colour pair.
 */
#include "overlays/MarkerShape.h"

namespace qfm {

QPolygon MarkerPointer(const QString &direction)
{
    if (direction == QLatin1String("u"))
        return QPolygon({QPoint(11, 29), QPoint(37, 3), QPoint(64, 29)});
    if (direction == QLatin1String("r"))
        return QPolygon({QPoint(71, 40), QPoint(49, 61), QPoint(49, 17)});
    if (direction == QLatin1String("d"))
        return QPolygon({QPoint(11, 52), QPoint(37, 78), QPoint(64, 52)});
    if (direction == QLatin1String("l"))
        return QPolygon({QPoint(1, 40), QPoint(23, 61), QPoint(23, 17)});
    return {};
}

QRegion MarkerRegion(const QString &direction)
{
    // Winding fill makes the triangle's inside part of the region. With an unknown direction the
    // pointer is empty, so the shape is the body alone.
    return QRegion(kMarkerBody) | QRegion(MarkerPointer(direction), Qt::WindingFill);
}

QString NextMarkerDirection(const QString &direction)
{
    if (direction == QLatin1String("r"))
        return QStringLiteral("d");
    if (direction == QLatin1String("d"))
        return QStringLiteral("l");
    if (direction == QLatin1String("l"))
        return QStringLiteral("u");
    // "u", empty text and any unrecognised text all give "r".
    return QStringLiteral("r");
}

bool MarkerColorsFor(const QString &word, MarkerColors *colors)
{
    const QColor red(255, 0, 0), yellow(255, 255, 0), white(255, 255, 255), black(0, 0, 0);
    if (word == QLatin1String("white"))
        *colors = {white, black};
    else if (word == QLatin1String("red"))
        *colors = {red, white};
    else if (word == QLatin1String("black"))
        *colors = {black, white};
    else if (word == QLatin1String("yellow"))
        *colors = {yellow, black};
    else
        return false;
    // On false, *colors is left untouched.
    return true;
}

} // namespace qfm
