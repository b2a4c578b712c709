#pragma once

#include "platform/base/Status.h"

#include <QString>

namespace qfm::FileSys {

/// The message of a write that failed, naming the file, shared by every
/// writer of the file system layer.
inline Status cannotWrite(const QString &path, const QString &reason)
{
    return Status::failure(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

/// The message of a read that failed, naming the file.
inline Status cannotRead(const QString &path, const QString &reason)
{
    return Status::failure(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
}

} // namespace qfm::FileSys
