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
/// what the process holds several times a second, and when that reaches
/// the ceiling (`descriptorCeiling`, where the process refuses new UDP
/// sockets) it lets every such page go, which frees what they made, and
/// says so once. It looks again only once the process is back under the
/// ceiling. The editor's own page is never one of them.
class DescriptorWatch : public QObject {
    Q_OBJECT
  public:
    using Measure = std::function<DescriptorUse()>;

    /// Looks every `intervalMs` with `measure` (the process's own use by
    /// default).
    explicit DescriptorWatch(Measure measure = currentDescriptorUse, int intervalMs = kIntervalMs,
                             QObject *parent = nullptr);

    /// `holder` shows pages from outside now; `stop` lets them go and
    /// tells how many it let go. Watched until it is left or destroyed.
    void hold(QObject *holder, std::function<int()> stop);
    /// `holder` shows no page from outside any more.
    void leave(QObject *holder);

    /// One look, as the timer takes it: true when it let pages go.
    bool check();

    /// Short enough that a page making peer connections as fast as the
    /// engine lets it cannot use up the free quarter in between.
    static constexpr int kIntervalMs = 100;

  signals:
    /// Pages were let go: the process held `open` descriptors, `ceiling`
    /// or more.
    void pagesStopped(long open, long ceiling);

  private:
    struct Holder {
        QPointer<QObject> object;
        std::function<int()> stop;
    };

    Measure m_measure;
    QTimer m_timer;
    std::vector<Holder> m_holders;
    // Pages were let go and the process is not back under the ceiling.
    bool m_over = false;
};

} // namespace qfm
