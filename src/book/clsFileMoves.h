#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>

namespace qfm {

/// File renames and removals that form one step of the book: either all of
/// them stand (`commit`) or every file goes back to where it was
/// (`rollback`). A removal only parks the file under a hidden name in its
/// own folder until the commit, so that it too can be put back. An object
/// destroyed without a commit rolls back.
class clsFileMoves {
public:
    clsFileMoves() = default;
    ~clsFileMoves();
    clsFileMoves(const clsFileMoves &) = delete;
    clsFileMoves &operator=(const clsFileMoves &) = delete;

    /// Renames `from` to `to`; refuses when `to` exists already.
    Status move(const QString &from, const QString &to);
    /// Removes a file (for good at the commit).
    Status remove(const QString &path);

    /// Makes the step final: parked files are deleted. A parked file that
    /// cannot be deleted is reported, the moves stand all the same.
    Status commit();
    /// Undoes every move and removal, the last first.
    Status rollback();

private:
    struct Step {
        QString from;
        QString to;
        bool parked;
    };

    QList<Step> m_steps;
};

} // namespace qfm
