#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>

namespace qfm {

struct AppState;
class clsLab;

/// Publishes one book on its own (the page editor's Finish, the book's
/// regenerate command): `WriteLab2`, and when the book's shelf has no
/// contents yet (no `qframetoc.xml`, as on a new shelf) the shelf's
/// contents and their pages too, so that no page of the book links to a
/// page the shelf lacks. A shelf that has its contents keeps them: they are made again by
/// the shelf's own commands. A failure of the contents is shown as
/// "XMLToc: " and its description; the result is the book's.
Status PublishBookOnShelf(AppState &app, clsLab &book);

/// Makes the contents pages of the shelf (or template library) in `folder`,
/// called `name`, from its books (`clsLabLib::MakeXMLTOC`); a failure is
/// shown as "XMLToc: " and its description (the generator shows its own).
/// False when it failed. The work runs on a thread of its own while the
/// command waits (`runInCommand`): the window keeps painting, the user's
/// input waits for the end, and the messages are shown once the work is
/// done. Contents still being made after a long operation
/// (`RebuildShelfContentsAfterwards`) end first.
bool RebuildShelfContents(AppState &app, const QString &folder, const QString &name);

/// A shelf (or template) folder whose contents are to be made, and its name.
struct ContentsOfShelf {
    QString folder;
    QString name;
};

/// Makes the contents of `shelves` in turn as `RebuildShelfContents` does,
/// after the long operation whose books changed them, on a thread of the
/// program's own (`CancelState::afterWork`): the command ends at once and
/// the author goes on meanwhile. The next long operation or contents
/// rebuild waits for it; the program's close stops it before it writes, and
/// the shelf then keeps its earlier contents whole. `linkPdfs`: the pages
/// tell that the books have their PDFs. Failures are shown when it ends.
void RebuildShelfContentsAfterwards(AppState &app, const QList<ContentsOfShelf> &shelves,
                                    bool linkPdfs);

} // namespace qfm
