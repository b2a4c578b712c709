#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "book/clsLabInternal.h"
#include "core/AppState.h"
#include "core/IMainWindow.h"
#include "core/Procedures.h"
#include "platform/base/WorkThreads.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/picture/PictureReading.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <memory>

namespace qfm {

using namespace labinternal;

namespace {

// The JPEG quality factor of every picture the book reworks (2 = best).
constexpr double kBestQuality = 2;

/// The results of work spread over the cores, waited for as `steps` says.
template <typename T> QList<T> onAllCores(QFuture<T> future, const PictureSteps &steps)
{
    if (!steps.wait) {
        future.waitForFinished();
        return future.results();
    }
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        steps.wait(loop);
    return future.results();
}

bool isJpeg(const QString &name)
{
    return PictureFiles::hasExtension(name, QStringLiteral("jpg"));
}

QStringList jpegsOf(const QStringList &names)
{
    QStringList jpegs;
    for (const QString &name : names) {
        if (isJpeg(name))
            jpegs << name;
    }
    return jpegs;
}

} // namespace

// ---- Picture maintenance -----------------------------------------------

Status clsLab::regenResizePics(const PictureSteps &steps)
{
    const BusyPointer busy(m_app->MainForm);
    return regenerate(steps);
}

Status clsLab::regenerate(const PictureSteps &steps)
{
    std::int16_t maxWidth = 0, fullWidth = 0, thumbnailSize = 0;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("maxImageWidth"), maxWidth); !status)
        return status;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("maxHRWidth"), fullWidth); !status)
        return status;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("thumbnailHeight"), thumbnailSize);
        !status)
        return status;
    if (maxWidth < 100)
        maxWidth = 640;
    m_app->VidDisplay.maxWidth = maxWidth;
    if (fullWidth < 200)
        fullWidth = 640;
    // A full-size width from 200 to 639 leaves the full-size copies alone.
    const bool capFullSize = fullWidth >= 640;

    const QString book = labPath();
    QString highres, thumbnails;
    // Full-size pictures are written back in place, so their folder is one
    // the regeneration writes into.
    if (Status status = FileSys::folderForWriting(book, QStringLiteral("highres"), highres,
                                                  FileSys::Missing::Leave);
        !status)
        return status;
    const QString source = QFileInfo(highres).isDir() ? highres + QLatin1Char('/') : book;
    if (Status status = FileSys::folderForWriting(book, QStringLiteral("thumbnails"), thumbnails);
        !status)
        return status;

    // Every picture is independent of the others, so they are made on all
    // cores. They go in groups, in name
    // order: a picture that cannot be read stops the work with the
    // pictures before it done and none after it written.
    struct Picture {
        QString name;
        bool jpeg;
    };
    // Each picture is written beside its place while its full size is still
    // counted, and only its files are kept: a group of large pictures held
    // until the group is written would pass the budget many times over.
    struct Made {
        Status status;
        /// Stopped on request before it was made: neither it nor any
        /// picture after it is kept, and the work ends as a stop does.
        bool stopped = false;
        std::shared_ptr<FileSys::PendingFile> picture; // null: left as it is
        std::shared_ptr<FileSys::PendingFile> thumbnail;
    };
    QList<Picture> pictures;
    // A picture's name on something that is no file (a named pipe, a
    // device) is a picture that cannot be read, and fails as one does,
    // rather than be passed over as if the book had no such picture.
    for (const QString &name : FileSys::nonFolderNames(source)) {
        const bool jpeg = PictureFiles::hasExtension(name, QStringLiteral("jpg"));
        if (jpeg || PictureFiles::hasExtension(name, QStringLiteral("png")))
            pictures.append({name, jpeg});
    }
    const int pageWidth = maxWidth;
    // One picture's files: the picture read at the size it is written at
    // (a JPEG is decoded smaller where its format allows), its thumbnail
    // made from that, each written beside its place. All of it is reserved
    // before the picture is read, so that the thread, which holds the
    // budget from then on, never needs more of it.
    const auto makePicture = [&](const QString &name, bool jpeg,
                                 std::shared_ptr<FileSys::PendingFile> &pictureFile,
                                 std::shared_ptr<FileSys::PendingFile> &thumbnailFile) {
        const QString path = source + name;
        PictureReading::Header header;
        if (Status status = PictureReading::readHeader(path, header); !status)
            return status;
        // Every size here is the picture's as it is shown (a camera's photo
        // turned as its orientation says), which is how it is written.
        const QSize full = PictureReading::shownSize(header);
        // The JPEG page picture itself is left as it is; its full-size copy
        // is capped when the shelf says so (and only then written, turned).
        const bool write = !jpeg || (capFullSize && full.width() > fullWidth);
        QSize at = full;
        if (jpeg)
            at = PictureFiles::sizeAtWidth(
                full, write ? fullWidth : PictureFiles::thumbnailWidth(thumbnailSize));
        else if (full.width() > pageWidth)
            at = PictureFiles::sizeAtWidth(full, pageWidth);
        const QSize thumbnailAt =
            PictureFiles::sizeAtWidth(at, PictureFiles::thumbnailWidth(thumbnailSize));

        // The full-size picture counts until only its files are left.
        MemoryBudget::Reservation counted;
        PictureReading::Options options;
        options.scaledTo = at;
        options.upright = true;
        options.alsoNeeds =
            PictureReading::bytesToMakeScalable(header, at) +
            PictureReading::imageBytes(thumbnailAt, QImage::Format_ARGB32_Premultiplied);
        options.held = &counted;
        options.stop = steps.stopped;
        QImage picture;
        if (Status status = PictureFiles::load(path, picture, options); !status)
            return status;
        // The 24 bits that are written, in 32 bits a pixel, which scaling
        // and writing take as they are: converted in place where the
        // picture has 32 bits a pixel or more (its alpha dropped as the
        // writers drop it), counted above where it has fewer.
        picture.convertTo(QImage::Format_RGB32);
        QImage thumbnail = PictureFiles::thumbnailOf(picture, thumbnailSize);
        if (write) {
            pictureFile = std::make_shared<FileSys::PendingFile>((jpeg ? source : book) + name);
            if (Status status = PictureFiles::savePending(std::move(picture), *pictureFile,
                                                          kBestQuality, FileSys::Sync::ToDisk);
                !status)
                return status;
        }
        picture = QImage();
        thumbnailFile =
            std::make_shared<FileSys::PendingFile>(thumbnails + QLatin1Char('/') + name);
        return PictureFiles::savePending(std::move(thumbnail), *thumbnailFile, kBestQuality,
                                         FileSys::Sync::No);
    };
    const auto prepare = [&](const Picture &item) {
        Made made;
        if (steps.stopRequested()) {
            made.status = Status::failure(QStringLiteral("Stopped on request."));
            made.stopped = true;
            return made;
        }
        made.status = makePicture(item.name, item.jpeg, made.picture, made.thumbnail);
        // A picture that failed while the work was being stopped (its wait
        // for memory or its read ended by the stop) was stopped.
        made.stopped = !made.status && steps.stopRequested();
        return made;
    };
    const qsizetype group = std::max(2, workThreads().maxThreadCount()) * 2;
    for (qsizetype first = 0; first < pictures.size(); first += group) {
        const QList<Picture> part = pictures.mid(first, group);
        QList<Made> made =
            onAllCores(QtConcurrent::mapped(&workThreads(), part, prepare), steps);
        qsizetype readable = 0;
        while (readable < made.size() && made.at(readable).status)
            ++readable;
        // In name order; the files made after a picture that failed go.
        for (qsizetype i = 0; i < readable; ++i) {
            for (const auto &file : {made.at(i).picture, made.at(i).thumbnail}) {
                if (!file)
                    continue;
                if (Status status = file->moveIntoPlace(); !status)
                    return Status::failure(QStringLiteral("The picture %1 could not be written: %2")
                                               .arg(file->path(), status.message()));
            }
        }
        // A stop keeps the pictures made before it, as a stop between
        // groups does.
        if (readable < made.size())
            return made.at(readable).stopped ? Status::success() : made.at(readable).status;
        if (!steps.goOn(int(first + part.size()), int(pictures.size())))
            break;
    }
    return Status::success();
}

Status clsLab::stripLabelsFromPics(const PictureSteps &steps)
{
    QString current;
    Status status;
    {
        const BusyPointer busy(m_app->MainForm);
        status = stripLabels(current, steps);
    }
    if (!status)
        reporter().show(QStringLiteral("Remove Label Error: ") + status.message() +
                            QLatin1Char(' ') + current,
                        Kind::Error);
    return status;
}

Status clsLab::stripLabels(QString &current, const PictureSteps &steps)
{
    const QString book = labPath();
    QString highresFolder;
    // A linked folder would bring pictures from anywhere into the book's pages.
    if (Status status = FileSys::folderForWriting(book, QStringLiteral("highres"), highresFolder,
                                                  FileSys::Missing::Leave);
        !status)
        return status;
    const QString highres = highresFolder + QLatin1Char('/');
    // Before the first picture the folder is what the message names.
    current = highres;
    if (!QFileInfo(highres).isDir())
        return Status::failure(QStringLiteral("The book has no folder of full-size pictures."));
    const QStringList fullSize = jpegsOf(FileSys::fileNames(highres));
    // The pages once the copies are back: those there now and the copies.
    QStringList pages = jpegsOf(FileSys::fileNames(book));
    for (const QString &name : fullSize) {
        if (!pages.contains(name))
            pages << name;
    }
    int done = 0;
    for (const QString &name : fullSize) {
        current = highres + name;
        if (Status status = FileSys::copyFile(current, book + name, true); !status)
            return status;
        if (!steps.goOn(++done, int(fullSize.size() + pages.size())))
            return Status::success();
    }

    const clsVidDisplay &vid = m_app->VidDisplay;
    pages = jpegsOf(FileSys::fileNames(book));
    for (const QString &name : pages) {
        current = book + name;
        PictureReading::Header header;
        if (Status status = PictureReading::readHeader(current, header); !status)
            return status;
        // A limit that was never set is no limit: a picture of no height
        // helps nobody. The limits are the picture's as it is shown.
        const QSize shown = PictureReading::shownSize(header);
        QSize at = shown;
        if (vid.maxHeight >= 1 && at.height() > vid.maxHeight)
            at = QSize(
                std::max(1, int(std::lround(double(at.width()) * vid.maxHeight / at.height()))),
                vid.maxHeight);
        const QSize afterHeight = at;
        if (vid.maxWidth >= 1 && at.width() > vid.maxWidth)
            at = PictureFiles::sizeAtWidth(at, vid.maxWidth);
        if (at != shown) {
            // The picture read (turned as it is shown), brought to 32 bits,
            // and its two resampled copies, reserved before it is read and
            // held until it is written; each step hands the picture over
            // whole, so that it is converted in place.
            MemoryBudget::Reservation counted;
            PictureReading::Options options;
            options.held = &counted;
            options.upright = true;
            options.alsoNeeds =
                PictureReading::bytesToMakeScalable(header) +
                PictureReading::imageBytes(afterHeight, QImage::Format_ARGB32_Premultiplied) +
                PictureReading::imageBytes(at, QImage::Format_ARGB32_Premultiplied);
            QImage picture;
            if (Status status = PictureFiles::load(current, picture, options); !status)
                return status;
            if (afterHeight != shown)
                picture = PictureFiles::scaledToHeight(std::move(picture), afterHeight.height());
            if (at != afterHeight)
                picture = PictureFiles::scaledToWidth(std::move(picture), at.width());
            if (Status status = PictureFiles::save(std::move(picture), current, kBestQuality);
                !status)
                return status;
        }
        if (!steps.goOn(++done, int(fullSize.size() + pages.size())))
            break;
    }
    return Status::success();
}

Status clsLab::recompress(const PictureSteps &steps)
{
    const double quality = std::nearbyint(m_app->VidDisplay.compression());
    const QString book = labPath();
    const QStringList names = jpegsOf(FileSys::fileNames(book));
    int done = 0;
    for (const QString &name : names) {
        const QString path = book + name;
        // The picture is counted while it is held; writing it counts the
        // copy it makes of a picture of fewer than 32 bits a pixel. It is
        // written as it is shown: the file written keeps no orientation.
        MemoryBudget::Reservation counted;
        PictureReading::Options options;
        options.held = &counted;
        options.upright = true;
        QImage picture;
        if (Status status = PictureFiles::load(path, picture, options); !status)
            return status;
        if (Status status = PictureFiles::save(std::move(picture), path, quality); !status)
            return status;
        if (!steps.goOn(++done, int(names.size())))
            break;
    }
    return Status::success();
}

} // namespace qfm
