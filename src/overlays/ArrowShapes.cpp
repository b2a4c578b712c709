/*
 * Builds each arrow form's covered pixels and turns them into a window region, either as a byte
 * description or as a QRegion, or into a picture. Only the east and north-east arrows are drawn
 * directly; the other six are mirrors or rotations made with PixelSet::mapped. EncodeRegion cuts
 * the set into row runs and joins equal neighbouring rows into bands. RegionBytes and ToQRegion
 * both read the RegionData that EncodeRegion builds.
 */
#include "overlays/ArrowShapes.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace qfm {

// Negative sizes are clamped to zero; all bits start uncovered.
PixelSet::PixelSet(QSize size)
    : m_size(size), m_bits(std::size_t(std::max(0, size.width())) * std::size_t(std::max(0, size.height())))
{
}

bool PixelSet::contains(int x, int y) const
{
    // Points outside the window count as uncovered, which ArrowPicture's outline test relies on at
    // the edges.
    if (x < 0 || y < 0 || x >= m_size.width() || y >= m_size.height())
        return false;
    return m_bits[std::size_t(y) * std::size_t(m_size.width()) + std::size_t(x)];
}

void PixelSet::set(int x, int y)
{
    // Out-of-range writes are dropped, so a mapped point that falls outside the target size is
    // lost.
    if (x < 0 || y < 0 || x >= m_size.width() || y >= m_size.height())
        return;
    m_bits[std::size_t(y) * std::size_t(m_size.width()) + std::size_t(x)] = true;
}

void PixelSet::setRun(int y, int left, int right)
{
    for (int x = left; x < right; ++x)
        set(x, y);
}

qsizetype PixelSet::count() const
{
    return std::count(m_bits.begin(), m_bits.end(), true);
}

namespace {

using Runs = std::vector<std::pair<int, int>>;

// Returns a row's covered runs as half-open [left, right) pairs, left to right.
Runs rowRuns(const PixelSet &pixels, int y)
{
    Runs runs;
    const int width = pixels.size().width();
    for (int x = 0; x < width;) {
        if (!pixels.contains(x, y)) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < width && pixels.contains(x, y))
            ++x;
        runs.emplace_back(left, x);
    }
    return runs;
}

// Pointing right: a triangular head with its base on column 116 and its tip
// at (172, 61), and a shaft over rows 33 to 89 from column 2.
PixelSet arrowEast()
{
    PixelSet pixels(QSize(175, 121));
    // Row 61 covers columns 2 to 172, the tip; row 5 gets right 173-56=117, one pixel at column
    // 116; row 32 is head only, columns 116 to 143.
    for (int y = 5; y <= 117; ++y) {
        const int left = (y >= 33 && y <= 89) ? 2 : 116;
        pixels.setRun(y, left, 173 - std::abs(y - 61));
    }
    return pixels;
}

// Pointing up and right, at 45 degrees.
PixelSet arrowNorthEast()
{
    PixelSet pixels(QSize(210, 210));
    static constexpr std::pair<int, int> kTopRow[] = {
        {86, 91}, {92, 101}, {102, 108}, {109, 118}, {119, 128}, {129, 135},
        {136, 138}, {139, 145}, {146, 155}, {156, 162}, {163, 165}, {166, 167}};
    for (const auto &[left, right] : kTopRow)
        pixels.setRun(44, left, right);
    // Rows 49, 59, 69, 86, 96 and 113 reach one column further right than the rest.
    for (int y = 45; y <= 186; ++y) {
        const bool wideEdge = y == 49 || y == 59 || y == 69 || y == 86 || y == 96 || y == 113;
        const int headRight = wideEdge ? 168 : 167;
        if (y <= 65)
            pixels.setRun(y, y + 40, headRight);
        else if (y <= 106)
            pixels.setRun(y, 170 - y, headRight);
        else if (y <= 125) {
            // Rows 107 to 125 have two runs; row 110 covers columns 60 to 141 and 150 to 166.
            pixels.setRun(y, 170 - y, 252 - y);
            pixels.setRun(y, y + 40, headRight);
        } else if (y <= 146)
            pixels.setRun(y, 170 - y, 252 - y);
        else
            pixels.setRun(y, y - 122, 252 - y);
    }
    return pixels;
}

} // namespace

RegionData EncodeRegion(const PixelSet &pixels)
{
    RegionData region;
    const int height = pixels.size().height();
    for (int y = 0; y < height;) {
        const Runs runs = rowRuns(pixels, y);
        int bottom = y + 1;
        // A band ends at the first row whose runs differ; rowRuns is recomputed for every
        // candidate row.
        while (bottom < height && rowRuns(pixels, bottom) == runs)
            ++bottom;
        for (const auto &[left, right] : runs)
            region.rects.push_back({left, y, right, bottom});
        y = bottom;
    }
    // An empty set leaves no rectangles and a bound of all zeros.
    if (!region.rects.empty()) {
        region.bound = region.rects.front();
        for (const RegionRect &r : region.rects) {
            region.bound.left = std::min(region.bound.left, r.left);
            region.bound.top = std::min(region.bound.top, r.top);
            region.bound.right = std::max(region.bound.right, r.right);
            region.bound.bottom = std::max(region.bound.bottom, r.bottom);
        }
    }
    return region;
}

QByteArray RegionBytes(const RegionData &region)
{
    const auto count = quint32(region.rects.size());
    // 32 header bytes plus 16 per rectangle; three rectangles give 80 bytes.
    QByteArray bytes(int(32 + 16 * count), '\0');
    char *out = bytes.data();
    auto put = [&out](qint32 value) {
        qToLittleEndian(value, out);
        out += 4;
    };
    auto putRect = [&put](const RegionRect &r) {
        put(r.left);
        put(r.top);
        put(r.right);
        put(r.bottom);
    };
    // The header holds its size, 1, the rectangle count and the rectangle byte count, and the
    // bound's four values complete its 32 bytes.
    put(32);
    put(1);
    put(qint32(count));
    put(qint32(16 * count));
    putRect(region.bound);
    for (const RegionRect &r : region.rects)
        putRect(r);
    return bytes;
}

QRegion ToQRegion(const RegionData &region)
{
    QRegion out;
    for (const RegionRect &r : region.rects)
        out += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return out;
}

PixelSet ArrowPixels(const QString &formName)
{
    if (formName == QLatin1String("arrow_e"))
        return arrowEast();
    if (formName == QLatin1String("arrow_w"))
        return arrowEast().mapped(QSize(175, 121), [](int x, int y) { return QPoint(174 - x, y); });
    if (formName == QLatin1String("arrow_n"))
        return arrowEast().mapped(QSize(121, 175), [](int x, int y) { return QPoint(y, 174 - x); });
    if (formName == QLatin1String("arrow_s"))
        return arrowEast().mapped(QSize(121, 175), [](int x, int y) { return QPoint(120 - y, x); });
    if (formName == QLatin1String("arrow_ne"))
        return arrowNorthEast();
    if (formName == QLatin1String("arrow_nw"))
        return arrowNorthEast().mapped(QSize(210, 210), [](int x, int y) { return QPoint(209 - x, y); });
    if (formName == QLatin1String("arrow_se"))
        return arrowNorthEast().mapped(QSize(210, 210), [](int x, int y) { return QPoint(x, 209 - y); });
    if (formName == QLatin1String("arrow_sw"))
        return arrowNorthEast().mapped(QSize(210, 210), [](int x, int y) { return QPoint(209 - x, 209 - y); });
    // FillRegionData then returns a header alone with a count of zero.
    return PixelSet(QSize());
}

QByteArray FillRegionData(const QString &formName)
{
    return RegionBytes(EncodeRegion(ArrowPixels(formName)));
}

QImage ArrowPicture(const QString &formName)
{
    const PixelSet pixels = ArrowPixels(formName);
    QImage picture(pixels.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The outline is what an erosion of the set takes away: three columns
    // across and four rows up and down.
    auto inside = [&pixels](int x, int y) {
        // A pixel is red only when three covered pixels lie on each side across and four up and
        // down; on arrow_e, (2, 61) has column 1 uncovered, so it is black.
        for (int d = 1; d <= 3; ++d)
            if (!pixels.contains(x - d, y) || !pixels.contains(x + d, y))
                return false;
        for (int d = 1; d <= 4; ++d)
            if (!pixels.contains(x, y - d) || !pixels.contains(x, y + d))
                return false;
        return true;
    };
    for (int y = 0; y < pixels.size().height(); ++y)
        for (int x = 0; x < pixels.size().width(); ++x)
            if (pixels.contains(x, y))
                picture.setPixel(x, y, inside(x, y) ? qRgb(255, 0, 0) : qRgb(0, 0, 0));
    return picture;
}

} // namespace qfm
