/*
 * Finds the program folder, preferring an environment override made absolute, and picks where the
 * configuration file is kept. When the program folder is not writable, configFilePath uses a
 * folder under the user's standard configuration location, creating its whole path first.
 */
#include "core/ProgramFolder.h"

#include "platform/fs/FileSys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qfm {

QString resolveProgramFolder()
{
    const QString overridden = qEnvironmentVariable("QFM_PROGRAM_FOLDER");
    if (!overridden.isEmpty())
        return QDir(overridden).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString configFilePath(const QString &programFolder, const QString &fileName)
{
    if (QFileInfo(programFolder).isWritable())
        return FileSys::join(programFolder, fileName);
    const QString folder = FileSys::join(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStringLiteral("quillframe-maker"));
    QDir().mkpath(folder);
    return FileSys::join(folder, fileName);
}

} // namespace qfm
