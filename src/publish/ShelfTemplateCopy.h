#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>

namespace qfm {

struct AppState;
class IProgressWindow;

/// A place the template files of a shelf can be copied to.
struct TemplateCopyTarget {
    QString name;   ///< as the list shows it
    QString folder; ///< the shelf folder, or the program's template folder
};

/// The targets offered when the templates of `sourceFolder` are spread: the
/// program's default template folder first (unless it is the source, named
/// `sourceName` equal to the text "pdft"), then every local shelf of the
/// list other than the source, in list order. Web shelves are never
/// offered.
QList<TemplateCopyTarget> TemplateCopyTargets(const AppState &app, const QString &sourceFolder,
                                              const QString &sourceName);

/// Whether a file of a shelf's top folder is one of the template kinds that
/// are spread (style sheets, page templates, pages, scripts, pictures and
/// style-sheet variants): the name contains one of the kind's marks, with
/// exact letter case.
bool IsTemplateCopyFile(const QString &fileName);

/// Copies the template files of the top folder of `sourceFolder` into
/// `targetFolder`: the editor's style list "qfstyles.xml" always, replacing
/// the target's; every other file of a template kind when the target lacks
/// it or has an older copy. Fails at the first file that cannot be copied,
/// when the source has no style list, or when the target folder is missing.
Status CopyShelfTemplateFiles(const QString &sourceFolder, const QString &targetFolder);

/// Copies the template files of `sourceFolder` (shown as `sourceName`)
/// into each of `targets` in turn, as `CopyShelfTemplateFiles` does, with
/// the progress window: captioned "Copying bookshelf XSLT and CSS files...",
/// its status naming the source and the target in hand, its bar counting
/// the targets begun. At the end OK is enabled and Cancel disabled, with no
/// folder for OK to open. The first failure ends the copy and closes the
/// window; its message names the source and the target. Nothing to copy
/// shows no window.
Status CopyShelfTemplates(const QString &sourceFolder, const QString &sourceName,
                          const QList<TemplateCopyTarget> &targets, IProgressWindow &progress);

} // namespace qfm
