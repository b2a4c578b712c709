#pragma once

#include <QString>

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

} // namespace qfm
