#pragma once

#include "platform/base/DescriptorUse.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace qfm {

/// The program's own watch over what pages from outside make it hold. A
/// page's script can get past any guard in the page and make peer
/// connections, each of which holds descriptors of this process (the
/// engine's network service runs here); near its limit the engine ends the
/// program. So while any page from outside is shown, the watch looks at
/// what the process holds several times a second, and once that has stood
/// at the ceiling (`descriptorCeiling`) or above it for `kLooksOver` looks
/// in a row, it lets go every such page that was already shown when that
/// began, which frees what they made, and says so once. A page shown since
/// (the user left the page that did it, whose descriptors are still being
/// freed) is not held to blame; if the process stays at the ceiling, the
/// next run of looks judges it. The editor's own page is never one of them.
class DescriptorWatch : public QObject {
    Q_OBJECT
  public:
    using Measure = std::function<DescriptorUse()>;

    /// Looks every `intervalMs` with `measure` (the process's own use by
    /// default).
    explicit DescriptorWatch(Measure measure = currentDescriptorUse, int intervalMs = kIntervalMs,
                             QObject *parent = nullptr);

    /// `holder` shows a page from outside from now on; `stop` lets its
    /// pages go and tells how many it let go. Watched until it is left or
    /// destroyed.
    void hold(QObject *holder, std::function<int()> stop);
    /// `holder` shows no page from outside any more.
    void leave(QObject *holder);

    /// One look, as the timer takes it: true when it let pages go.
    bool check();

    /// From now on each look leaves the process room for new sockets up to
    /// `kAboveCeiling` past the ceiling (`setSocketRoom`), and no limit
    /// while nothing is watched or, once it let pages go or a new page is
    /// shown, until the process is back under the ceiling: the program's
    /// own watch. Once UDP sockets were refused, a look counts what the
    /// relay's connections may still take as held: a page stopped short of
    /// the ceiling by the relay's share has reached it all the same.
    void leaveSocketRoom();

    /// Short enough that the process reaches the ceiling only a moment
    /// before the watch sees it: new sockets are refused a little above
    /// the ceiling meanwhile (`capUdpSockets`).
    static constexpr int kIntervalMs = 100;
    /// How far past the ceiling sockets made between two looks may take
    /// the process: it stays there, for the watch to see, until it has
    /// let the pages go.
    static constexpr long kAboveCeiling = 32;
    /// Half a second: longer than the engine takes to free what a page the
    /// user just left made.
    static constexpr int kLooksOver = 5;

  signals:
    /// Pages were let go: the process held `open` descriptors, `ceiling`
    /// or more.
    void pagesStopped(long open, long ceiling);

  private:
    struct Holder {
        QPointer<QObject> object;
        std::function<int()> stop;
        // The look after which it showed its page.
        long since = 0;
    };

    void setRoom(const DescriptorUse &use);
    // What the look counts against the ceiling.
    DescriptorUse judged(DescriptorUse use) const;

    Measure m_measure;
    bool m_leavesRoom = false;
    // Pages were let go or left, and the process is not yet back under the
    // ceiling.
    bool m_freeing = false;
    QTimer m_timer;
    std::vector<Holder> m_holders;
    long m_looks = 0;
    // The first look of the run at the ceiling or above; 0 for none.
    long m_overSince = 0;
};

} // namespace qfm
