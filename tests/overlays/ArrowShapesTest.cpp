/*
 * Checks the arrow window shapes from their pixels to the bytes handed to the window. ArrowPixels
 * draws a named form; EncodeRegion turns its pixels into row rectangles with a bounding rectangle;
 * FillRegionData packs the same shape into a header and little-endian words; ToQRegion and
 * ArrowPicture give the Qt region and the painted picture. The table of expected values lets every
 * form be traced through each step, with each step checked against the one before it.
 */
#include "overlays/ArrowShapes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace qfm;

namespace {

// The rectangles hold left, top, right, bottom, with right and bottom one past the last pixel: a
// single pixel at (116, 5) reads {116, 5, 117, 6}.
struct FormRegion {
    const char *form;
    QSize size;
    int rects;
    RegionRect bound;
    int pixels;
    RegionRect first;
    RegionRect last;
};

// West mirrors east across the width of 175: east's first run [116, 117) becomes [175 − 117, 175 −
// 116) = [58, 59). The up and down forms need only 58 rectangles because their straight shaft is
// one band.
const FormRegion kRegions[] = {
    {"arrow_e", {175, 121}, 113, {2, 5, 173, 118}, 9747, {116, 5, 117, 6}, {116, 117, 117, 118}},
    {"arrow_w", {175, 121}, 113, {2, 5, 173, 118}, 9747, {58, 5, 59, 6}, {58, 117, 59, 118}},
    {"arrow_n", {121, 175}, 58, {5, 2, 118, 173}, 9747, {61, 2, 62, 3}, {33, 59, 90, 173}},
    {"arrow_s", {121, 175}, 58, {3, 2, 116, 173}, 9747, {31, 2, 88, 116}, {59, 172, 60, 173}},
    {"arrow_ne", {210, 210}, 173, {24, 44, 168, 187}, 10120, {86, 44, 91, 45}, {64, 186, 66, 187}},
    {"arrow_nw", {210, 210}, 173, {42, 44, 186, 187}, 10120, {43, 44, 44, 45}, {144, 186, 146, 187}},
    {"arrow_se", {210, 210}, 173, {24, 23, 168, 166}, 10120, {64, 23, 66, 24}, {166, 165, 167, 166}},
    {"arrow_sw", {210, 210}, 173, {42, 23, 186, 166}, 10120, {144, 23, 146, 24}, {119, 165, 124, 166}},
};

qint32 word(const QByteArray &bytes, int index)
{
    // Reads the index-th 32-bit little-endian word, with no bounds check; callers check the size
    // first.
    return qFromLittleEndian<qint32>(bytes.constData() + 4 * index);
}

} // namespace

namespace qfm {
// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in RegionRect's namespace
// for failures to print the four edges.
void PrintTo(const RegionRect &r, std::ostream *os)
{
    *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}
} // namespace qfm

TEST(ArrowShapes, EveryFormEncodesToItsDescription)
{
    for (const FormRegion &expected : kRegions) {
        SCOPED_TRACE(expected.form);
        const PixelSet pixels = ArrowPixels(QString::fromLatin1(expected.form));
        EXPECT_EQ(pixels.size(), expected.size);
        EXPECT_EQ(pixels.count(), expected.pixels);
        const RegionData region = EncodeRegion(pixels);
        ASSERT_EQ(int(region.rects.size()), expected.rects);
        EXPECT_EQ(region.bound, expected.bound);
        EXPECT_EQ(region.rects.front(), expected.first);
        EXPECT_EQ(region.rects.back(), expected.last);

        // The bytes handed to the window: header, bound, rectangles.
        const QByteArray bytes = FillRegionData(QString::fromLatin1(expected.form));
        // A 32-byte header, its last 16 bytes being the bound, then 16 bytes per rectangle: for
        // arrow_e, 32 + 16 × 113 = 1840.
        ASSERT_EQ(bytes.size(), 32 + 16 * expected.rects);
        EXPECT_EQ(word(bytes, 0), 32);
        EXPECT_EQ(word(bytes, 1), 1);
        EXPECT_EQ(word(bytes, 2), expected.rects);
        EXPECT_EQ(word(bytes, 3), 16 * expected.rects);
        EXPECT_EQ((RegionRect{word(bytes, 4), word(bytes, 5), word(bytes, 6), word(bytes, 7)}), expected.bound);
        EXPECT_EQ((RegionRect{word(bytes, 8), word(bytes, 9), word(bytes, 10), word(bytes, 11)}), expected.first);

        // The window's shape covers exactly the encoded pixels.
        const QRegion shape = ToQRegion(region);
        // A QRegion's rectangles never overlap, so their areas add up to the pixel count only if
        // the shape gains and loses no pixel.
        qsizetype covered = 0;
        for (const QRect &r : shape)
            covered += qsizetype(r.width()) * r.height();
        EXPECT_EQ(covered, expected.pixels);
    }
}

TEST(ArrowShapes, OnlyTheStraightShaftsOfUpAndDownFormBands)
{
    for (const FormRegion &form : kRegions) {
        SCOPED_TRACE(form.form);
        const RegionData region = EncodeRegion(ArrowPixels(QString::fromLatin1(form.form)));
        int tall = 0;
        for (const RegionRect &r : region.rects)
            if (r.bottom - r.top > 1) {
                ++tall;
                EXPECT_EQ(r.bottom - r.top, 114);
            }
        const QString name = QString::fromLatin1(form.form);
        EXPECT_EQ(tall, name == QLatin1String("arrow_n") || name == QLatin1String("arrow_s") ? 1 : 0);
    }
    // The head's top row of the diagonal arrow is broken into twelve runs.
    const RegionData ne = EncodeRegion(ArrowPixels(QStringLiteral("arrow_ne")));
    // The first twelve rectangles lie on row 44 and the thirteenth starts row 45.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ne.rects[std::size_t(i)].top, 44) << i;
    EXPECT_EQ(ne.rects[12].top, 45);
}

TEST(ArrowShapes, TellingRowsOfTheEastArrow)
{
    const RegionData region = EncodeRegion(ArrowPixels(QStringLiteral("arrow_e")));
    const std::pair<int, RegionRect> rows[] = {{32, {116, 32, 144, 33}},
                                               {33, {2, 33, 145, 34}},
                                               {61, {2, 61, 173, 62}},
                                               {89, {2, 89, 145, 90}},
                                               {90, {116, 90, 144, 91}}};
    // arrow_e has one rectangle per row from row 5 (113 rows, 5 to 117), so row 61 is at index 56.
    // Rows 33 and 89 start at x = 2, while rows 32 and 90 hold only the head.
    for (const auto &[row, rect] : rows)
        EXPECT_EQ(region.rects[std::size_t(row - 5)], rect) << "row " << row;
}

TEST(ArrowShapes, PictureIsRedInsideABlackOutlineOnWhite)
{
    const QImage picture = ArrowPicture(QStringLiteral("arrow_e"));
    ASSERT_EQ(picture.size(), QSize(175, 121));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));     // cut away by the shape
    EXPECT_EQ(picture.pixel(2, 61), qRgb(0, 0, 0));          // the shaft's blunt end
    EXPECT_EQ(picture.pixel(4, 61), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(5, 61), qRgb(255, 0, 0));
    // The shaft's top row is 33, so black at row 36 and red at row 37 give an outline four rows
    // thick.
    EXPECT_EQ(picture.pixel(60, 36), qRgb(0, 0, 0));         // the shaft's top edge, 4 rows
    EXPECT_EQ(picture.pixel(60, 37), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(172, 61), qRgb(0, 0, 0));        // the tip
    EXPECT_EQ(picture.pixel(174, 61), qRgb(255, 255, 255));
    // Every non-white pixel lies inside the window's shape.
    const QRegion shape = ToQRegion(EncodeRegion(ArrowPixels(QStringLiteral("arrow_e"))));
    // Checks that no painted pixel falls outside the region cut for the window.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) {
                ASSERT_TRUE(shape.contains(QPoint(x, y))) << x << "," << y;
            }
        }
    }
}

TEST(ArrowShapes, UnknownFormHasNoPixels)
{
    EXPECT_EQ(ArrowPixels(QStringLiteral("arrow_x")).count(), 0);
    // Names are case-sensitive: "Arrow_E" is unknown, and its data is the bare 32-byte header.
    EXPECT_EQ(FillRegionData(QStringLiteral("Arrow_E")).size(), 32);
}
