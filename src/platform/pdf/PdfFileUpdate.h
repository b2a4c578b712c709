#pragma once

#include "platform/base/Status.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace qfm {
namespace FileSys {
class PendingFile;
}

namespace pdf {

class PdfOutlineEntry;

/// A link area of a sheet, in points from the sheet's top left, y
/// downwards.
struct LinkOp {
    double x = 0, y = 0, width = 0, height = 0;
    QString uri;
};

/// What a document adds to the file cairo made of it, as an incremental
/// update at the file's end: the outline, the link areas of its sheets and
/// the way a viewer opens it. cairo writes none of these as the document
/// needs them (outline colours and styles, links found after layout).
class PdfFileUpdate {
  public:
    /// Its children are the outline's top-level entries.
    const PdfOutlineEntry *outlineRoot = nullptr;
    /// The sheet on which each page begins, from 1: where entries lead.
    std::vector<int> firstSheet;
    /// The link areas, each with its sheet (from 0), in the sheets' order.
    std::vector<std::pair<int, LinkOp>> links;
    /// A viewer opens the file with the outline beside the pages.
    bool showOutline = false;

    /// There is nothing to append.
    bool empty() const;

    /// Appends the update to `file`, open, whose `length` bytes written so
    /// far are a complete PDF file. The file's objects stay where they are
    /// and are never read whole: only the few that change are written
    /// again, so a file of many thousand pages takes little memory.
    /// `stopped` is asked before each object written. A failure sets
    /// `diskFailed` when it was the write of `file` (its description is
    /// then the system's).
    Status appendTo(FileSys::PendingFile &file, qint64 length, const std::function<bool()> &stopped,
                    bool &diskFailed) const;
};

} // namespace pdf
} // namespace qfm
