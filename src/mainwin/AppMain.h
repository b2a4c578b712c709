#pragma once

#include "core/AppState.h"
#include "mainwin/frmMain.h"
#include "platform/net/NetworkState.h"

#include <memory>

namespace qfm {

/// Starts the program: splash window, main window with its load step, about
/// a second of splash, the main window, the tip of the day, and the splash
/// closed. Returns the main window, which lives until it is closed (it
/// deletes itself then); null when the start failed before the main window
/// was loaded. A failure of the main window's load step is shown as
/// "MainForm: ...", any other failure of the start as "Error in Main: ...".
/// `browser` makes the browser pane (the web engine when empty).
frmMain *Main(AppState &app, std::unique_ptr<NetworkState> network,
              const frmMain::BrowserFactory &browser = {});

} // namespace qfm
