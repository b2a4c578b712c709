/*
 * Serves the test's fixed pictures and dock states, appending each grab and dock change to `log`
 * so tests can check the order of calls.
 */
#include "platform/screen/FakeDesktop.h"

namespace qfm {

QImage FakeDesktop::grabScreen(const QSize &size)
{
    log.append(size.isEmpty() ? QStringLiteral("grabScreen")
                              : QStringLiteral("grabScreen %1x%2").arg(size.width()).arg(size.height()));
    // A null picture or an empty size returns the whole screen unchanged.
    if (screen.isNull() || size.isEmpty())
        return screen;
    // Clipped to the picture: asking 2000x100 of a 1920x1080 screen yields its top-left 1920x100.
    return screen.copy(QRect(QPoint(0, 0), size).intersected(screen.rect()));
}

QImage FakeDesktop::grabActiveWindow()
{
    log.append(QStringLiteral("grabActiveWindow"));
    return activeWindow.isNull() ? screen : activeWindow;
}

QList<quint32> FakeDesktop::shownDocks()
{
    QList<quint32> shown;
    for (const auto &[id, isShown] : docks) {
        if (isShown)
            shown.append(id);
    }
    return shown;
}

void FakeDesktop::setDocksShown(const QList<quint32> &ids, bool shown)
{
    log.append(shown ? QStringLiteral("show docks") : QStringLiteral("hide docks"));
    for (auto &[id, isShown] : docks) {
        if (ids.contains(id))
            isShown = shown;
    }
}

} // namespace qfm
