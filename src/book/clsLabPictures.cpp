#include "book/clsLab.h"
#include "book/clsLabInternal.h"
#include "book/PictureFiles.h"
#include "core/AppState.h"
#include "core/IMainWindow.h"
#include "core/Procedures.h"
#include "platform/fs/FileSys.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace qfm {

using namespace labinternal;

namespace {

// The JPEG quality factor of every picture the book reworks (2 = best).
constexpr double kBestQuality = 2;

// Picture work keeps the window alive between files.
void yield()
{
    QCoreApplication::processEvents();
}

} // namespace

// ---- Picture maintenance -----------------------------------------------

Status clsLab::regenResizePics()
{
    const BusyPointer busy(m_app->MainForm);
    return regenerate();
}

Status clsLab::regenerate()
{
    std::int16_t maxWidth = 0, fullWidth = 0, thumbnailWidth = 0;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("maxImageWidth"), maxWidth); !status)
        return status;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("maxHRWidth"), fullWidth); !status)
        return status;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("thumbnailHeight"), thumbnailWidth);
        !status)
        return status;
    if (maxWidth < 100)
        maxWidth = 640;
    m_app->VidDisplay.maxWidth = maxWidth;
    if (fullWidth < 200)
        fullWidth = 640;
    // A full-size width from 200 to 639 leaves the full-size copies alone.
    const bool capFullSize = fullWidth >= 640;
    // The option's name notwithstanding, it is the thumbnail's width.
    if (thumbnailWidth < 10)
        thumbnailWidth = 300;

    const QString book = labPath();
    const QString highres = book + QStringLiteral("highres/");
    const QString source = QFileInfo(highres).isDir() ? highres : book;
    QString thumbnails = book + QStringLiteral("thumbnails");
    if (Status status = EnsureFolder(thumbnails); !status)
        return status;

    const QStringList names = FileSys::fileNames(source);
    for (const QString &name : names) {
        const bool jpeg = PictureFiles::hasExtension(name, QStringLiteral("jpg"));
        if (!jpeg && !PictureFiles::hasExtension(name, QStringLiteral("png")))
            continue;
        QImage picture;
        if (Status status = PictureFiles::load(source + name, picture); !status)
            return status;
        if (jpeg) {
            // The JPEG page picture itself is left as it is.
            if (capFullSize && picture.width() > fullWidth) {
                picture = PictureFiles::scaledToWidth(picture, fullWidth);
                if (Status status = PictureFiles::save(picture, source + name, kBestQuality);
                    !status)
                    return status;
            }
        } else {
            if (picture.width() > maxWidth)
                picture = PictureFiles::scaledToWidth(picture, maxWidth);
            if (Status status = PictureFiles::save(picture, book + name, kBestQuality); !status)
                return status;
        }
        yield();
        if (Status status = PictureFiles::save(PictureFiles::scaledToWidth(picture, thumbnailWidth),
                                               thumbnails + QLatin1Char('/') + name, kBestQuality);
            !status)
            return status;
        yield();
    }
    return Status::success();
}

Status clsLab::stripLabelsFromPics()
{
    QString current;
    Status status;
    {
        const BusyPointer busy(m_app->MainForm);
        status = stripLabels(current);
    }
    if (!status)
        reporter().show(QStringLiteral("Remove Label Error: ") + status.message() +
                            QLatin1Char(' ') + current,
                        Kind::Error);
    return status;
}

Status clsLab::stripLabels(QString &current)
{
    const QString book = labPath();
    const QString highres = book + QStringLiteral("highres/");
    // Before the first picture the folder is what the message names.
    current = highres;
    if (!QFileInfo(highres).isDir())
        return Status::failure(QStringLiteral("The book has no folder of full-size pictures."));
    const QStringList fullSize = FileSys::fileNames(highres);
    for (const QString &name : fullSize) {
        if (!PictureFiles::hasExtension(name, QStringLiteral("jpg")))
            continue;
        current = highres + name;
        if (Status status = FileSys::copyFile(current, book + name, true); !status)
            return status;
        yield();
    }
    yield();

    const clsVidDisplay &vid = m_app->VidDisplay;
    const QStringList pages = FileSys::fileNames(book);
    for (const QString &name : pages) {
        if (!PictureFiles::hasExtension(name, QStringLiteral("jpg")))
            continue;
        current = book + name;
        QImage picture;
        if (Status status = PictureFiles::load(current, picture); !status)
            return status;
        // A limit that was never set is no limit: a picture of no height
        // helps nobody.
        if (vid.maxHeight >= 1 && picture.height() > vid.maxHeight) {
            picture = PictureFiles::scaledToHeight(picture, vid.maxHeight);
            if (Status status = PictureFiles::save(picture, current, kBestQuality); !status)
                return status;
        }
        yield();
        if (vid.maxWidth >= 1 && picture.width() > vid.maxWidth) {
            picture = PictureFiles::scaledToWidth(picture, vid.maxWidth);
            if (Status status = PictureFiles::save(picture, current, kBestQuality); !status)
                return status;
        }
        yield();
    }
    return Status::success();
}

Status clsLab::recompress()
{
    const double quality = std::nearbyint(m_app->VidDisplay.compression());
    const QString book = labPath();
    const QStringList names = FileSys::fileNames(book);
    for (const QString &name : names) {
        if (!PictureFiles::hasExtension(name, QStringLiteral("jpg")))
            continue;
        QImage picture;
        if (Status status = PictureFiles::load(book + name, picture); !status)
            return status;
        yield();
        if (Status status = PictureFiles::save(picture, book + name, quality); !status)
            return status;
        yield();
    }
    return Status::success();
}

} // namespace qfm
