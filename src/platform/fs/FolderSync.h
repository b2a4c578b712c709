#pragma once

#include "platform/base/Status.h"

#include <QString>

namespace qfm::FileSys {

/// Syncs the entries of `folder` to disk: that the names created, renamed
/// or removed there hold after a power cut, in the order the caller syncs
/// them. A file's sync keeps its data, not its name; some file systems
/// (vfat on a USB stick) write names in no particular order. A file system
/// that cannot sync a folder passes; a failed sync fails, naming the folder.
Status syncFolder(const QString &folder);

} // namespace qfm::FileSys
