// The tests' own wait: it serves events and sleeps between its checks, so a
// test that waits for seconds does not hold a processor meanwhile.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>

TEST(TestSupport, WaitUntilSleepsBetweenChecksAndServesEvents)
{
    // What the wait awaits comes from another thread without any event
    // reaching this one, and only once this thread has gone to sleep in
    // its event dispatcher: a wait that never sleeps never sees it.
    std::atomic<bool> set{false};
    std::thread setter;
    const QMetaObject::Connection sleeping =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, [&setter, &set] {
                             if (!setter.joinable())
                                 setter = std::thread([&set] { set = true; });
                         });
    EXPECT_TRUE(qfm::test::waitUntil([&set] { return set.load(); }, 5000));
    QObject::disconnect(sleeping);
    if (setter.joinable())
        setter.join();

    // Events are served meanwhile: a timer's event makes the condition.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(qfm::test::waitUntil([&fired] { return fired; }, 5000));
}
