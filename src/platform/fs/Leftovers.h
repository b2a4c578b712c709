#pragma once

#include <QString>
#include <QStringList>

namespace qfm::FileSys {

/// The start of the hidden name under which a writer of this process keeps
/// a file on its way into place (`PendingFile`); the target's name and six
/// letters or digits follow.
QString temporaryPrefix();

/// The hidden name under which a step of this process keeps the file `name`
/// it removes until the step is final (so that the step can still put it
/// back); `n` tells apart several files of one name.
QString parkedName(const QString &name, int n);

/// Whether `name` is one made by `parkedName`, by any process.
bool isParkedName(const QString &name);

/// Whether `name` is one the program's writers make (a temporary file on
/// its way into place or a parked one, see `leftoverNames`), whether its
/// process has ended or still runs: such a file is half a write or an old
/// copy kept for an undo, never content, and nothing copies it elsewhere.
bool isWriterName(const QString &name);

/// The names of the files in `folder` (not below it) that the writers of a
/// process of the program that has ended left there when it ended mid-way:
/// the temporary files of the writers (`PendingFile`) and parked files
/// (`parkedName`), each named with its process. A file goes only when its
/// name is exactly one those writers make and no process of that number
/// runs: this process's own are still in use, those of another process at
/// work too, and a number taken since by another program counts as running.
/// No other file is named, however alike its name. Dangling links of such
/// a name are named too; folders never.
QStringList leftoverNames(const QString &folder);

/// Whether no process of number `pid` runs on this machine any more. A
/// process that has ended but was not yet waited for still counts as
/// running, and so does one that cannot be asked (another user's). A
/// number no process can have (0 or less, or past the system's range)
/// names none that runs: a writer's file named with it is a leftover, and
/// a lock that names it is taken over.
bool processEnded(qint64 pid);

/// Removes the files `leftoverNames` names in `folder`. A run calls it on
/// the folders it writes into before it writes there, so that what an
/// ended run left is never published. One that cannot be removed stays.
void removeLeftovers(const QString &folder);

} // namespace qfm::FileSys
