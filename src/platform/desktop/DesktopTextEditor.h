#pragma once

#include "platform/base/Status.h"

#include <QString>

namespace qfm {

/// The desktop's text editor: the program the desktop names as the default
/// for plain text. A file's own type does not matter: an HTML page opens as
/// text too.
class DesktopTextEditor {
  public:
    /// Starts the editor on `file`, handed over as its desktop entry's
    /// command line asks and quoted as desktop entries are; an editor that
    /// runs in a terminal is refused. The editor gets the descriptor limit
    /// the program was started with (`restoreStartingDescriptorLimit`). A
    /// failure says why none started.
    static Status open(const QString &file);
};

} // namespace qfm
