#pragma once

#include "platform/base/MemoryBudget.h"
#include "platform/base/Status.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace qfm::PictureReading {

/// What a picture file holds, from its own bytes: never from its name, and
/// never from a directory or container that says one size and holds a
/// picture of another.
struct Header {
    /// "png", "jpeg" or "bmp".
    QByteArray format;
    /// The size the format's decoder decodes.
    QSize size;
    /// What the decoder makes of it (`Format_Invalid` when it does not say).
    QImage::Format decoded = QImage::Format_Invalid;
    /// PNG: bits per sample.
    int bitDepth = 8;
    /// JPEG: colour components, and whether the decoder holds all of the
    /// picture's coefficients while it decodes (progressive and other
    /// multi-scan pictures).
    int components = 0;
    bool multiScan = false;
    /// JPEG: the segments before the frame header lie one right after the
    /// other, as the standard lays them out (no stray bytes, fill bytes or
    /// markers without a segment between them), so that any reader walking
    /// them reaches the same frame.
    bool plainSegments = false;
    /// JPEG: the orientation (1 to 8, as EXIF numbers them) that the first
    /// EXIF segment before the frame gives; 1 when none gives one. The
    /// decoder reads the picture as it is stored, whatever it says: a read
    /// turns it only when asked to (`Options::upright`).
    int orientation = 1;
    /// The bytes of the colour profile that the decoder holds while it
    /// reads (the only metadata it is given; texts, comments and other
    /// programs' segments never reach it).
    qint64 profileBytes = 0;
};

/// Opens `path` for reading when it is a regular file, without waiting for
/// a writer if it is a pipe. A failure names the file and says why.
Status openRegular(const QString &path, QFile &file);

/// What the bytes of the picture open in `file` say it is, read from its
/// start without asking a decoder: the format, and the size its header
/// gives (invalid where it gives none). False when they are no PNG, JPEG or
/// BMP picture.
bool sniff(QIODevice &file, Header &header);

/// Fails, naming the picture `path`, when reading the picture of `header`
/// whole (`bytesToRead`) would take more than the whole of
/// `MemoryBudget::process()`: the program hands on no picture, as it is or
/// read smaller, that it could not read itself.
Status withinBudget(const QString &path, const Header &header);

/// Reads the header of the picture file at `path`. A picture file is a
/// regular file (a named pipe would hold the reader up) whose bytes are a
/// PNG, JPEG or BMP picture; the format's own decoder must read the same
/// size from it as its header says. Anything else fails, naming the file.
Status readHeader(const QString &path, Header &header);

/// The bytes a picture of `size` takes in `format` (32 bits a pixel for
/// `Format_Invalid`). Counts of bytes here never overflow: a size no
/// memory holds counts as more than any budget.
qint64 imageBytes(QSize size, QImage::Format format);

/// Whether the EXIF `orientation` turns a picture a quarter, onto its side.
bool turnsAQuarter(int orientation);
/// `size` turned as the EXIF `orientation` turns a picture (its width and
/// height swapped for the orientations that turn it a quarter), which is
/// also the way back.
QSize turned(QSize size, int orientation);
/// The size the picture of `header` is shown at: turned as its
/// orientation says.
QSize shownSize(const Header &header);
/// The picture, as it is stored, turned (and mirrored) as the EXIF
/// `orientation` says it is shown. Handed over whole (`std::move`) it is
/// mirrored in place; a quarter turn takes `bytesToTurn` besides.
QImage turnedAsShown(QImage image, int orientation);
/// What `turnedAsShown` takes besides a picture of `size`.
qint64 bytesToTurn(QSize size, int orientation);

/// What converting a picture of `size` with `depth` bits a pixel to a
/// format of 32 bits a pixel takes besides it: nothing for one of 32 bits
/// that nothing else shares (`alone`), a picture of the new format
/// otherwise.
qint64 bytesToConvert(int depth, bool alone, QSize size);

/// The most memory `read` takes for the picture of `header` brought to
/// `scaledTo` (its own size when empty): the picture decoded, whatever the
/// decoder holds meanwhile, the picture brought to 32 bits where it has
/// fewer, and the picture scaled. A JPEG is decoded at a fraction of its
/// size (down to an eighth each way) when it is read smaller; other formats
/// are decoded whole.
qint64 bytesToRead(const Header &header, QSize scaledTo = {});

/// Puts the picture into a format that smooth scaling and the program's
/// writers read as they are (`Format_RGB32`, or
/// `Format_ARGB32_Premultiplied` with alpha): in place, taking no memory,
/// for a picture of 32 bits a pixel that nothing else shares; otherwise
/// `bytesToMakeScalable` more.
void makeScalable(QImage &image);
/// What `makeScalable` takes beside the picture.
qint64 bytesToMakeScalable(const QImage &image);
/// What `makeScalable` takes beside the picture of `header` once `read`
/// has read it at `scaledTo` (its own size when empty).
qint64 bytesToMakeScalable(const Header &header, QSize scaledTo = {});

/// The picture resampled smoothly to `size`, made scalable first (see
/// `makeScalable`): besides the picture it takes that and the result.
QImage scaledSmoothly(QImage image, QSize size);

/// How a picture is read.
struct Options {
    /// The size to read the picture at (its own when empty).
    QSize scaledTo;
    /// What the caller's work on the picture takes besides reading it,
    /// reserved with it.
    qint64 alsoNeeds = 0;
    /// Given, the reservation is kept here until the caller gives it back
    /// (while it holds the picture); otherwise it ends with the read.
    MemoryBudget::Reservation *held = nullptr;
    /// Asked, from the reading thread, while the read waits for memory and
    /// while it reads: true ends it, and the read fails.
    std::function<bool()> stop;
    /// The picture turned as its orientation says it is shown (see
    /// `Header::orientation`); `scaledTo` is then a size as it is shown.
    bool upright = false;
};

/// The program's one way of reading a picture file, for every picture of
/// a shelf (page pictures, full-size copies, a watermark, a dropped or
/// chosen file): the header read by `readHeader`, then `bytesToRead` and
/// `alsoNeeds` reserved from `MemoryBudget::process()` (waiting while
/// others hold it, as the budget says), then the picture read with the
/// format's own decoder only. The decoder is given the file without what
/// decoding does not need (texts, comments, thumbnails, other programs'
/// segments), so that what it holds besides the picture is what was
/// counted. A picture that would take more than the whole budget, even
/// read smaller, fails, naming it, before any of it is read; so does one
/// whose decoder would make more than was reserved. A read is a picture
/// only when all of the picture came from the file: one that was stopped,
/// whose file could not be read, or that ended before its picture did,
/// fails.
Status read(const QString &path, QImage &image, const Options &options = {});
/// As `read`, from the picture file `path` that `file` holds open already
/// (by `openRegular`), read from its start through the same descriptor.
Status read(const QString &path, QFile &file, QImage &image, const Options &options = {});

} // namespace qfm::PictureReading
