#pragma once

#include <QString>

class QWebEngineScript;
class QWebEngineScriptCollection;

namespace qfm {

/// The program's own scripts in every page its views show.
enum class PageScript {
    /// In the page's world, in every frame, before the page's own script:
    /// no realm of the page keeps the peer-connection interfaces.
    NoPeerConnections,
    /// In a world of its own, in the main frame: the user's last click or
    /// key on a mail link or send button, for the program to take once.
    MailActivations,
};

/// The source of `script`, compiled into the program.
QString pageScript(PageScript script);

/// The world of the program's own scripts that keep to a world of their
/// own (`MailActivations`).
quint32 pageScriptWorld();

/// `script` as every page gets it: its source, world, frames and moment.
QWebEngineScript injectedPageScript(PageScript script);

/// Puts every one of the program's scripts into `scripts`.
void injectPageScripts(QWebEngineScriptCollection &scripts);

} // namespace qfm
