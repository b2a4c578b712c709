#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace qfm {

/// Starts the other programs the program hands work to (the desktop's
/// opener for files, folders and addresses, a system information program)
/// as programs of their own: detached, in a session of their own, and with
/// the descriptor limit the program was started with
/// (`restoreStartingDescriptorLimit`), not the raised one. Every start of
/// another program goes through here or through `DesktopTextEditor`, which
/// keeps the same rule.
class DesktopLauncher {
  public:
    /// Starts `program` (a path, or a name looked up on PATH) with
    /// `arguments`, each handed over as it is (no shell). True once the
    /// program is running; false when it cannot be found or started.
    static bool start(const QString &program, const QStringList &arguments);

    /// Opens a file, folder or address (`mailto:` included) in the program
    /// the desktop chooses for it, through the desktop's opener `xdg-open`,
    /// which the toolkit would use too. A desktop without it is left to the
    /// toolkit's own ways, which keep the raised limit. False when nothing
    /// could be started.
    static bool openUrl(const QUrl &url);
};

} // namespace qfm
