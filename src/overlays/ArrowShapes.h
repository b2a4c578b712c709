#pragma once

#include <QByteArray>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <vector>

namespace qfm {

/// A set of covered pixels of a window of the given size.
class PixelSet {
public:
    explicit PixelSet(QSize size);

    QSize size() const { return m_size; }
    bool contains(int x, int y) const;
    void set(int x, int y);
    /// Covers columns [left, right) of a row.
    void setRun(int y, int left, int right);
    qsizetype count() const;

    /// The same pixels after a transformation of their coordinates into a
    /// window of `size`.
    template <typename Map>
    PixelSet mapped(QSize size, Map map) const
    {
        PixelSet out(size);
        for (int y = 0; y < m_size.height(); ++y)
            for (int x = 0; x < m_size.width(); ++x)
                if (contains(x, y)) {
                    const QPoint p = map(x, y);
                    out.set(p.x(), p.y());
                }
        return out;
    }

private:
    QSize m_size;
    std::vector<bool> m_bits;
};

/// A rectangle of a region description: right and bottom lie one past the
/// last covered column and row.
struct RegionRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const RegionRect &) const = default;
};

/// A window-region description: the rectangles in band order and their bound.
struct RegionData {
    RegionRect bound;
    std::vector<RegionRect> rects;
};

/// Encodes a pixel set as rectangles: the runs of each row, neighbouring rows
/// with identical runs joined into one band, bands top to bottom and runs
/// left to right within a band.
RegionData EncodeRegion(const PixelSet &pixels);

/// The little-endian region-description bytes (a 32-byte header: size 32,
/// kind 1, count, rectangle bytes, bound; then the rectangles).
QByteArray RegionBytes(const RegionData &region);

/// The region the rectangles describe.
QRegion ToQRegion(const RegionData &region);

/// The pixels an arrow form covers ("arrow_e", "arrow_se", ...); an empty set
/// for an unknown name.
PixelSet ArrowPixels(const QString &formName);

/// The arrow form's region description, exactly as the window's shape takes it.
QByteArray FillRegionData(const QString &formName);

/// The arrow's picture: the covered pixels red with a black outline on white.
QImage ArrowPicture(const QString &formName);

} // namespace qfm
