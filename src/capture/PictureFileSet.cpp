/*
 * Collects the new files and removals of one page picture and commits them as a single journaled
 * step of the book folder. `write` saves each picture into a pending file beside its target and
 * keeps that writer. `remove` only records a path. `moveIntoPlace` then turns the recorded
 * removals and the written files into parked removals and moves of one `clsFileMoves` run, and
 * afterwards both lists are empty.
 */
#include "capture/PictureFileSet.h"

#include "book/clsFileMoves.h"
#include "capture/PictureSurface.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/PendingFile.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace qfm {

PictureFileSet::PictureFileSet(QString bookFolder) : m_folder(std::move(bookFolder)) {}

// A temporary file still there (after a failure, put back under its
// temporary name) goes with its writer.
PictureFileSet::~PictureFileSet() = default;

Status PictureFileSet::write(const PictureSurface &picture, const QString &path, int bitsPerPixel,
                             double qualityFactor)
{
    // The pending file is kept only once the save succeeded; on failure it is dropped here when
    // the function returns.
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
    const QDir folder(m_folder);
    // A path counts as inside the book only when its cleaned path relative to the folder is
    // non-empty, not absolute and does not climb out: with the folder /book, /book/pics/a.jpg
    // gives "pics/a.jpg", while /other/a.jpg gives "../other/a.jpg" and is refused.
    const auto inBook = [&folder](const QString &path, QString &relative) {
        relative = QDir::cleanPath(folder.relativeFilePath(path));
        return !relative.isEmpty() && !QDir::isAbsolutePath(relative) &&
               !relative.startsWith(QLatin1String("../")) && relative != QLatin1String("..");
    };
    const auto notInBook = [this](const QString &path) {
        return Status::failure(
            QStringLiteral("The picture %1 is not in the book folder %2.").arg(path, m_folder));
    };
    // A file that goes, or that a new one replaces, is parked, not
    // deleted, until the step is final: a later step that fails, or a
    // crash, puts it back.
    clsFileMoves moves(m_folder);
    Status planned = Status::success();
    // Removals are planned first; the first path that fails stops all planning, and then nothing
    // runs.
    for (const QString &path : std::as_const(m_removed)) {
        QString relative;
        if (!inBook(path, relative)) {
            planned = notInBook(path);
            break;
        }
        if (Status parked = moves.remove(relative); !parked) {
            planned = Status::failure(QStringLiteral("The old picture %1 could not be deleted: %2")
                                          .arg(path, parked.message()));
            break;
        }
    }
    for (const auto &file : m_written) {
        if (!planned)
            break;
        QString target, temporary;
        if (!inBook(file->path(), target) || !inBook(file->temporaryPath(), temporary)) {
            planned = notInBook(file->path());
            break;
        }
        const QFileInfo entry(file->path());
        // A real folder under the target name is refused, while a symlink bearing that name is
        // treated as a file.
        Status step = entry.isDir() && !entry.isSymLink()
                          ? Status::failure(QStringLiteral("a folder has this name."))
                          : Status::success();
        // An existing target is parked first, then the temporary file is moved into its name.
        if (step && moves.exists(target))
            step = moves.remove(target);
        if (step)
            step = moves.move(temporary, target);
        if (!step) {
            planned = Status::failure(QStringLiteral("The picture %1 could not be written: %2")
                                          .arg(file->path(), step.message()));
            break;
        }
    }
    // Nothing runs unless every step planned. Both lists are emptied either way, releasing the
    // pending writers, so a second call finds nothing to do.
    const Status moved = planned ? moves.run() : planned;
    m_written.clear();
    m_removed.clear();
    return moved;
}

} // namespace qfm
