#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

namespace qfm {

/// The renames and removals of files that go with one change of a book
/// (its pages renumbered), together with the book files that record the
/// change: after a crash at any moment, the book folder holds the book
/// either as it was before the change or as it is after it, never a mix.
///
/// The step is planned first, against the files as they will be: nothing
/// on disk changes while planning, and a name that would be taken refuses
/// the step before anything is written. `run` then writes a journal into
/// the book folder, renames the files one by one, writes the book files and
/// removes the journal. A removal parks the file under a hidden name until
/// the step is final, so that it can be put back. When the program ends in
/// between, `repair`, which runs whenever a book is read or written, finds
/// the journal and finishes the step when the book file already holds its
/// new content, and undoes it otherwise.
///
/// A step that no book file records (the files of one page picture) is
/// undone by such a repair until it has ended.
///
/// Paths are relative to the book folder, with "/" between components.
class clsFileMoves {
public:
  /// Whole files: path and content.
  using Files = QList<QPair<QString, QByteArray>>;

  explicit clsFileMoves(QString bookFolder);

  /// Whether an entry will be at `path` once the planned steps are done.
  bool exists(const QString &path) const;
  /// Plans renaming `from` to `to` in one folder. Refuses when `from` will
  /// not be there or `to` will be taken, and a file that the step has
  /// already moved (each file moves once).
  Status move(const QString &from, const QString &to);
  /// Plans removing the file at `path` (it is parked until the end).
  Status remove(const QString &path);

  /// Does the planned step. `bookFiles` makes the book files once every
  /// file carries its new name (the book file records the pictures'
  /// sizes); the first file it gives is the one whose new content marks
  /// the step as done. On success every file is in its new place and the
  /// book files are written; on failure every file and the book files are
  /// as they were, or, when they could not be put back, the journal stays
  /// for `repair` and the failure says so.
  Status run(const std::function<Status(Files &files)> &bookFiles);
  /// Does a planned step that no book file records (the files of a page
  /// picture made anew): until it has ended, a crash or a failure undoes
  /// it, so the files are all as they were or all as the step leaves them.
  Status run();

  /// The journal's name in the book folder.
  static QString journalName();

  /// Finishes or undoes a step that a process of the program left half
  /// done in `bookFolder`, then removes what the program's writers of an
  /// ended process left in the book folder and its subfolders of pictures
  /// and of the final copy (temporary and parked files). Nothing is done
  /// while another process holds the book's lock, or while this process
  /// is at a step in that book: they are at work there and finish it
  /// themselves. Fails, naming the journal, when the step can be neither
  /// finished nor undone, or the journal is none of the program's.
  static Status repair(const QString &bookFolder);

private:
  QString m_folder;
  QList<QPair<QString, QString>> m_steps;
  /// Paths the plan changes: whether an entry will be there.
  QHash<QString, bool> m_planned;
  /// Paths the plan has moved a file to.
  QSet<QString> m_targets;
};

} // namespace qfm
