/*
 * Wraps local file calls for a file browser. Mounted drives are announced one by one through the
 * drive signal, and a failed delete or rename is reported to the user before false is returned.
 */
#include "core/clsLocalPaths.h"

#include <QFile>
#include <QStorageInfo>

namespace qfm {

clsLocalPaths::clsLocalPaths(MessageReporter &reporter, QObject *parent)
    : QObject(parent), m_reporter(reporter)
{
}

void clsLocalPaths::RetreiveLogicalDrives()
{
    // Volumes that are invalid or not ready raise no signal.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            emit drive(volume.rootPath());
}

bool clsLocalPaths::DeleteLocalFile(const QString &file)
{
    if (QFile::remove(file))
        return true;
    m_reporter.askOkCancel(QStringLiteral("Cannot delete ") + file);
    return false;
}

bool clsLocalPaths::RenameLocalFile(const QString &currentName, const QString &newName)
{
    if (QFile::rename(currentName, newName))
        return true;
    m_reporter.askOkCancel(QStringLiteral("Cannot rename ") + currentName);
    return false;
}

} // namespace qfm
