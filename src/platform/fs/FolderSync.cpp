#include "platform/fs/FolderSync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qfm::FileSys {

Status syncFolder(const QString &folder)
{
    const auto failed = [&folder](int error) {
        return Status::failure(QStringLiteral("The folder \"%1\" could not be synced to disk: %2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    };
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    // As with a file: a file system that cannot sync keeps the names as
    // any change does.
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    ::close(fd);
    return error == 0 ? Status::success() : failed(error);
}

} // namespace qfm::FileSys
