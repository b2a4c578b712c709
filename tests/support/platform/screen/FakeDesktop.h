#pragma once

#include "platform/screen/Desktop.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>

namespace qfm {

/// A desktop for tests: fixed pictures, docks as plain state, and a log of
/// what was asked, in order ("settle", "grabScreen" (whole screen), "grabScreen
/// WxH", "grabActiveWindow",
/// "hide docks", "show docks").
class FakeDesktop : public IDesktop {
public:
  void watchUncovering() override
  {
      log.append(QStringLiteral("watch"));
      watching = true;
  }
  void endWatch() override { watching = false; }
  Settled settle() override
  {
      log.append(QStringLiteral("settle"));
      watching = false;
      return settles;
  }
    QImage grabScreen(const QSize &size) override;
    QImage grabActiveWindow() override;
    QList<quint32> shownDocks() override;
    void setDocksShown(const QList<quint32> &docks, bool shown) override;

    QImage screen;
    /// Null: no active window (the whole screen is taken).
    QImage activeWindow;
    /// The docks and whether each is shown.
    QList<QPair<quint32, bool>> docks;
    QStringList log;
    /// A watch of the uncovered places runs.
    bool watching = false;
    /// Anything but `Yes`: the program's hidden windows stay on the screen.
    Settled settles = Settled::Yes;
};

} // namespace qfm
