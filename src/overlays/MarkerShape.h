#pragma once

#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QString>

namespace qfm {

/// The marker's square body, in window pixels.
inline constexpr QRect kMarkerBody{21, 24, 32, 33};

/// The pointer triangle for a direction ("u", "r", "d", "l"); empty for any
/// other text.
QPolygon MarkerPointer(const QString &direction);

/// The marker window's shape: the body joined with the pointer.
QRegion MarkerRegion(const QString &direction);

/// The direction one step clockwise: u, r, d, l, u. Empty counts as "u".
QString NextMarkerDirection(const QString &direction);

/// The colours a colour word gives the marker.
struct MarkerColors {
    QColor background;  // the window's and the number's
    QColor text;
};

/// The colours for "red", "yellow", "white" or "black"; false for any other
/// word, which leaves a marker's colours as they are.
bool MarkerColorsFor(const QString &word, MarkerColors *colors);

} // namespace qfm
