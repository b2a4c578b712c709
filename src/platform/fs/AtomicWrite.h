#pragma once

#include "platform/base/Status.h"
#include "platform/fs/PendingFile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qfm::FileSys {

/// Whether a whole-file write replaces a file that already holds exactly
/// the new bytes. A run that makes thousands of pages again mostly makes
/// the pages it made before; creating and renaming a file costs the file
/// system far more than reading it. A kept file keeps its time.
enum class Unchanged { Replace, Keep };

/// Every whole-file write of the program: a temporary file in the same
/// folder, then a rename. A failed write leaves the old file as it was and
/// names the file. A symbolic link at `path` is replaced by the new file;
/// the file it points to is never written, nor kept with `Unchanged::Keep`
/// because it holds the bytes.
///
/// Given `replaced`, the entry that the new file replaces is not dropped
/// but kept, under the hidden temporary name the new file had (one of this
/// process: see `leftoverNames`), and its path is stored there for the
/// caller to remove when it suits (`FileRemover`). Some file systems spend
/// as long freeing a replaced file as writing the new one, and a run that
/// replaces thousands of pages should not wait for that before they are
/// all in place. A link is kept as the link. Empty when nothing was kept:
/// no entry there, nothing written, or a file system that cannot swap two
/// names (the old file is then dropped as without `replaced`).
Status writeFileAtomic(const QString &path, const QByteArray &bytes, Sync sync = Sync::ToDisk,
                       Unchanged unchanged = Unchanged::Replace, QString *replaced = nullptr);

/// Copies one file byte for byte, replacing the target when `overwrite`
/// as `writeFileAtomic` replaces it (synced). With `Unchanged::Keep` a
/// target that holds the source's bytes already is kept as it is.
Status copyFile(const QString &source, const QString &destination, bool overwrite,
                Unchanged unchanged = Unchanged::Replace);

/// Whether `path` names a regular file, not a link, that holds exactly
/// `bytes`: the test of `Unchanged::Keep`, for a writer that keeps the
/// file as `writeFileAtomic` would.
bool holdsBytes(const QString &path, const QByteArray &bytes);

/// Writes several whole files as one step: each is written completely to a
/// temporary file first (synced), and only then are they renamed into
/// place; then each of their folders is synced once, so that the new files
/// hold after a power cut. A failed write changes none of them; a rename
/// that fails puts back the files already replaced; a folder that fails
/// its sync fails the step, naming it. A file that already holds exactly these bytes
/// is left as it is (its time too): rewriting it would only cost a sync.
Status writeFilesTogether(const QList<QPair<QString, QByteArray>> &files);

} // namespace qfm::FileSys
