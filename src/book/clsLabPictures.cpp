#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "book/clsLabInternal.h"
#include "core/AppState.h"
#include "core/IMainWindow.h"
#include "core/Procedures.h"
#include "platform/base/WorkThreads.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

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
        std::shared_ptr<FileSys::PendingFile> picture; // null: left as it is
        std::shared_ptr<FileSys::PendingFile> thumbnail;
    };
    QList<Picture> pictures;
    for (const QString &name : FileSys::fileNames(source)) {
        const bool jpeg = PictureFiles::hasExtension(name, QStringLiteral("jpg"));
        if (jpeg || PictureFiles::hasExtension(name, QStringLiteral("png")))
            pictures.append({name, jpeg});
    }
    const int pageWidth = maxWidth;
    const auto prepare = [&](const Picture &item) {
        Made made;
        // The full-size picture counts until only its files are left.
        MemoryBudget::Reservation read;
        QImage picture;
        made.status = PictureFiles::load(source + item.name, picture, &read);
        if (!made.status)
            return made;
        bool write = true;
        if (item.jpeg) {
            // The JPEG page picture itself is left as it is.
            write = capFullSize && picture.width() > fullWidth;
            if (write)
                picture = PictureFiles::scaledToWidth(picture, fullWidth);
        } else if (picture.width() > pageWidth) {
            picture = PictureFiles::scaledToWidth(picture, pageWidth);
        }
        if (write) {
            made.picture = std::make_shared<FileSys::PendingFile>((item.jpeg ? source : book) +
                                                                  item.name);
            made.status = PictureFiles::savePending(picture, *made.picture, kBestQuality,
                                                    FileSys::Sync::ToDisk);
            if (!made.status)
                return made;
        }
        const QImage thumbnail = PictureFiles::thumbnailOf(picture, thumbnailSize);
        picture = QImage();
        made.thumbnail = std::make_shared<FileSys::PendingFile>(thumbnails + QLatin1Char('/') +
                                                                item.name);
        made.status = PictureFiles::savePending(thumbnail, *made.thumbnail, kBestQuality,
                                                FileSys::Sync::No);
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
        if (readable < made.size())
            return made.at(readable).status;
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
        if (vid.maxWidth >= 1 && picture.width() > vid.maxWidth) {
            picture = PictureFiles::scaledToWidth(picture, vid.maxWidth);
            if (Status status = PictureFiles::save(picture, current, kBestQuality); !status)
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
        QImage picture;
        if (Status status = PictureFiles::load(book + name, picture); !status)
            return status;
        if (Status status = PictureFiles::save(picture, book + name, quality); !status)
            return status;
        if (!steps.goOn(++done, int(names.size())))
            break;
    }
    return Status::success();
}

} // namespace qfm
