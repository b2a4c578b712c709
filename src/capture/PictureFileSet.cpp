#include "capture/PictureFileSet.h"

#include "capture/PictureSurface.h"
#include "platform/fs/FileRemover.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "platform/fs/PendingFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qfm {

namespace {

// A rename of one entry, the link as the link.
bool renameEntry(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

PictureFileSet::PictureFileSet() = default;

PictureFileSet::~PictureFileSet() = default;

Status PictureFileSet::write(const PictureSurface &picture, const QString &path, int bitsPerPixel,
                             double qualityFactor)
{
    auto file = std::make_unique<FileSys::PendingFile>(path);
    if (Status written = picture.savePending(*file, bitsPerPixel, qualityFactor); !written)
        return written;
    m_written.push_back(std::move(file));
    return Status::success();
}

void PictureFileSet::remove(const QString &path)
{
    m_removed.append(path);
}

Status PictureFileSet::moveIntoPlace()
{
    // What each step did, to be undone in reverse order when a later one
    // fails: a file moved into its place, with the entry it replaced (kept
    // under a hidden name), or a file to go, kept under a hidden name.
    struct Done {
        QString path;
        QString kept;
        bool added = false;
    };
    std::vector<Done> done;
    const auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (!it->kept.isEmpty())
                renameEntry(it->kept, it->path);
            else if (it->added)
                QFile::remove(it->path);
        }
    };
    Status status = Status::success();
    int n = 0;
    for (const QString &path : std::as_const(m_removed)) {
        const QFileInfo info(path);
        const QString kept =
            info.path() + QLatin1Char('/') + FileSys::parkedName(info.fileName(), n++);
        if (!renameEntry(path, kept)) {
            status = Status::failure(QStringLiteral("The old picture %1 could not be deleted: %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        done.push_back({path, kept, false});
    }
    for (const auto &file : m_written) {
        if (!status)
            break;
        // Without a swap (a file system that cannot) the old entry is
        // gone once the new one is in: that one is not taken back.
        const bool existed = FileSys::entryExists(file->path());
        QString replaced;
        if (Status moved = file->moveIntoPlace(&replaced); !moved) {
            status = Status::failure(QStringLiteral("The picture %1 could not be written: %2")
                                         .arg(file->path(), moved.message()));
            break;
        }
        done.push_back({file->path(), replaced, !existed});
    }
    m_written.clear();
    m_removed.clear();
    if (!status) {
        undo();
        return status;
    }
    QStringList kept;
    for (const Done &step : done) {
        if (!step.kept.isEmpty())
            kept.append(step.kept);
    }
    FileRemover::remove(kept);
    return Status::success();
}

} // namespace qfm
