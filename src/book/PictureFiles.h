#pragma once

#include "platform/base/MemoryBudget.h"
#include "platform/base/Status.h"
#include "platform/fs/PendingFile.h"
#include "platform/picture/PictureReading.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

#include <functional>

namespace qfm::PictureFiles {

/// The program's JPEG quality factor (2 = best ... 255 = poorest) as Qt's
/// JPEG quality (100 = best ... 1 = poorest), mapped linearly; a factor
/// outside 2..255 counts as the nearest end.
int qtJpegQuality(double factor);

/// The format a picture file's extension names, ignoring case: "jpeg" for
/// ".jpg" and ".jpeg", "png" for ".png"; empty for anything else.
QByteArray formatOfName(const QString &path);

/// True when the file's extension is `extension` ("jpg", "png"), ignoring
/// case. A ".jpeg" file is not a "jpg" file here.
bool hasExtension(const QString &path, const QString &extension);

/// True when a page's picture item names a video rather than a file.
bool isMediaDescriptor(const QString &pic);

/// How `pageFile` spells the file: as stored (for writing), or as the
/// folder spells it when only the letter case differs (for reading).
enum class Spelling { AsStored, AsOnDisk };

/// The file of a page picture: the stored picture name inside `folder`, the
/// book folder or one of its picture folders (`highres/`, `thumbnails/`).
/// A page picture is one file name inside the book folder; every other
/// name (a path, "." or "..", control characters) fails, naming it, and
/// gives no path, so a picture is never read or written outside the book.
Status pageFile(const QString &folder, const QString &name, QString &path,
                Spelling spelling = Spelling::AsStored);

/// Reads a picture file whole, by the program's one rule for pictures
/// (`PictureReading::read`): by what its bytes are, whatever its name says,
/// and with what reading it takes (from the size its decoder reads)
/// reserved from `MemoryBudget::process()` first, waiting while other work
/// holds it unless `stop` answers true meanwhile; a picture larger than the
/// whole budget fails, naming it. Given `held`, the reservation is kept
/// there for as long as the caller holds the picture.
Status load(const QString &path, QImage &image, MemoryBudget::Reservation *held = nullptr,
            const std::function<bool()> &stop = {});
/// As `load`, with the reading's options (a size to read at, what the
/// caller's work takes besides).
Status load(const QString &path, QImage &image, const PictureReading::Options &options);

/// The text comments a picture file carries (key, text).
using PictureTexts = QMap<QString, QString>;

/// What writing `image` to `path` (see `save`) takes besides the picture
/// and the writer's own few rows: nothing for a 32-bit picture that
/// nothing else shares, else a copy in the format that is written.
qint64 bytesToSave(const QImage &image, const QString &path, int bitsPerPixel = 24,
                   bool withTexts = false);

/// Writes a picture in the format its file name's extension names (never
/// JPEG data under ".png" or the other way round), atomically, a piece at
/// a time as it is encoded. `qualityFactor` is the JPEG quality factor
/// (2..255); PNG pictures ignore it. `bitsPerPixel` 8 writes a PNG with an
/// 8-bit palette (a picture that is not yet one is reduced without
/// dithering); JPEG files are always 24 bits. `texts` and the picture's own
/// text comments go into the file. A picture handed over whole
/// (`std::move`) is converted for writing in place; what the writing takes
/// (`bytesToSave`) is reserved from the process's budget while it runs.
Status save(QImage image, const QString &path, double qualityFactor, int bitsPerPixel = 24,
            const PictureTexts &texts = {});

/// As `save`, for a picture the program can make again (a thumbnail): not
/// synced to the disk before the rename.
Status saveRegenerable(QImage image, const QString &path, double qualityFactor,
                       int bitsPerPixel = 24);

/// As `save` (`sync` as `saveRegenerable` when `Sync::No`), into `file`
/// beside its target, ready for its `moveIntoPlace`: work that makes many
/// pictures writes each as soon as it is made and lets go of it, and puts
/// them in place together later.
Status savePending(QImage image, FileSys::PendingFile &file, double qualityFactor,
                   FileSys::Sync sync, int bitsPerPixel = 24, const PictureTexts &texts = {});

/// The picture reduced to an 8-bit palette without dithering (itself when
/// it already is one).
QImage toPalette8(const QImage &image);

/// The picture resampled smoothly to `width` pixels, its height following
/// the proportions (at least 1 pixel). Handed over whole (`std::move`), a
/// picture of 32 bits a pixel or more is made ready for it in place; what
/// it takes besides the picture is `bytesToScale`.
QImage scaledToWidth(QImage image, int width);
/// The picture resampled to `height` pixels, its width following.
QImage scaledToHeight(QImage image, int height);
/// The size `scaledToWidth` gives.
QSize sizeAtWidth(QSize size, int width);
/// What resampling `image` to `size` takes besides the picture.
qint64 bytesToScale(const QImage &image, QSize size);

/// A page picture's thumbnail, wherever the program makes one (a capture, a
/// picture edit, a regeneration): `size` pixels wide (300 for a size below
/// 10), the height following the proportions, so that a tall and a wide
/// page show the same width in a book's contents. The setting is named a
/// height all the same.
QImage thumbnailOf(QImage picture, int size);
/// The width of a thumbnail of the setting `size`.
int thumbnailWidth(int size);

} // namespace qfm::PictureFiles
