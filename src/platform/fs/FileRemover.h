#pragma once

#include <QStringList>

namespace qfm {

/// Removes files off the caller's way. Some file systems spend as long
/// freeing a file as writing one, and a Cancel must not wait for that: a
/// run hands over the old files it kept (`FileSys::writeFileAtomic`) and
/// goes on, while one thread of the process, started when first needed,
/// removes them in the order they came. At the program's end it removes
/// what it still holds first; what a killed process leaves has the hidden
/// name of a process's leftover (`FileSys::leftoverNames`), which the
/// repair of a book folder and the next run over the folder remove.
class FileRemover {
  public:
    /// Removes the entries of `paths` after those handed over before, a
    /// link as the link, never what it points to. One that cannot be
    /// removed (gone already) is passed over.
    static void remove(const QStringList &paths);
};

} // namespace qfm
