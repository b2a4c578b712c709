#pragma once

#include "core/MessageReporter.h"

#include <QObject>
#include <QString>

namespace qfm {

/// Local file operations for a file browser: the machine's drives (its
/// mounted file systems), deleting and renaming a file.
class clsLocalPaths : public QObject {
    Q_OBJECT
public:
    explicit clsLocalPaths(MessageReporter &reporter, QObject *parent = nullptr);

    /// Raises `drive` once per mounted, ready file system with its root path.
    void RetreiveLogicalDrives();

    /// Deletes a file; on failure says "Cannot delete " and the name.
    bool DeleteLocalFile(const QString &file);
    /// Renames a file; on failure says "Cannot rename " and the name.
    bool RenameLocalFile(const QString &currentName, const QString &newName);

    /// These do nothing.
    void RetrieveLocalFolderContents(const QString &) {}
    void RemoveLocalFolder(const QString &) {}
    void CreateLocalFolder(const QString &) {}

signals:
    void drive(const QString &root);

private:
    MessageReporter &m_reporter;
};

} // namespace qfm
