#pragma once

// Picture files built to take memory: large pictures in small files, and
// files whose container or header says something else than what their
// decoder makes. Each is made a row at a time, so that a test that makes
// one does not hold the picture itself.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qfm::test {

/// The samples of a `largePng`.
enum class PngKind {
    Rgb,    ///< 8-bit colour
    Rgba,   ///< 8-bit colour with alpha
    Grey,   ///< 8-bit grey
    Rgba16, ///< 16-bit colour with alpha
};

/// A PNG of `width` x `height` pixels of one colour (half transparent where
/// it has alpha): its file is about a thousandth of its pixels.
QByteArray largePng(int width, int height, PngKind kind);

/// An icon file whose one directory entry says 256 x 256 pixels, around
/// `png` (an icon may hold its picture as a PNG of any size).
QByteArray iconAround(const QByteArray &png);

/// How a `jpegClaiming` is laid out.
enum class JpegKind {
    /// Baseline: decoded a few rows at a time.
    Baseline,
    /// Progressive: decoding it holds the coefficients of its whole size.
    Progressive,
    /// Baseline, with two stray bytes before its frame header, which a
    /// decoder passes over with a warning.
    StrayBytes,
};

/// A JPEG of a few hundred bytes whose frame header says `width` x
/// `height` pixels in three components; decoding it makes a picture of
/// that size.
QByteArray jpegClaiming(int width, int height, JpegKind kind);

/// A JPEG segment of EXIF data whose one directory entry is the
/// orientation `orientation` (1 to 8), in either byte order: what a camera
/// writes for a photo taken with the camera turned.
QByteArray exifOrientationSegment(int orientation, bool littleEndian = false);

/// A PNG of 64 x 64 pixels carrying `chunks` compressed texts (zTXt and
/// iTXt in turn), each inflating to almost 8 MB: a file of a few hundred
/// kilobytes.
QByteArray pngWithTexts(int chunks);

/// `jpeg` (a JPEG file) with segments inserted right after its start of
/// image, each holding `segmentBytes` (at most 65533) of `fill` after
/// `prefix`, `count` of them, of the segment kind `marker` (0xfe a comment,
/// 0xe1 EXIF or XMP, 0xe2 a colour profile...).
QByteArray withSegments(const QByteArray &jpeg, unsigned char marker, const QByteArray &prefix,
                        int segmentBytes, int count, char fill = 'x');

/// `jpeg` with an EXIF segment after its start of image whose orientation
/// is `orientation` (1 to 8).
QByteArray withOrientation(const QByteArray &jpeg, int orientation);

/// A BMP of `image` stored from its top row down (a negative height), as
/// many programs write them.
QByteArray topDownBmp(const QImage &image);

/// Writes `bytes` to `path`, creating its folders; fails the current test
/// on error.
void writePictureFile(const QString &path, const QByteArray &bytes);

} // namespace qfm::test
