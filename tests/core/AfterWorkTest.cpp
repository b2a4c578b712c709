// Work left to go on after a long operation: a wait takes in its end once,
// also from inside another wait for it; a stop ends it at its next step and
// leaves its end unsaid; the guard of the next long operation waits for it.
#include "core/AfterWork.h"
#include "core/CancelState.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>

namespace qfm {
namespace {

TEST(AfterWorkTest, AWaitInsideAWaitForTheSameWorkEndsBoth)
{
    CancelState cancel;
    AfterWork &work = cancel.afterWork();
    std::atomic<bool> letGo{false};
    int ended = 0;
    work.start([&](const AfterWork::Stopped &) { letGo.wait(false); }, [&] { ++ended; });
    EXPECT_TRUE(work.running());
    bool innerReturned = false;
    // Served by the outer wait: a second wait for the same work, and then
    // the work let go.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            letGo = true;
            letGo.notify_one();
        });
        work.wait();
        innerReturned = true;
    });
    // The guard of the next long operation waits for the work first.
    const auto operation = cancel.begin();
    EXPECT_TRUE(operation);
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(work.running());
}

TEST(AfterWorkTest, AStopEndsTheWorkAtItsNextStepAndLeavesItsEndUnsaid)
{
    AfterWork work;
    std::atomic<bool> begun{false};
    std::atomic<int> stepsAfterStop{0};
    bool ended = false;
    work.start(
        [&](const AfterWork::Stopped &stopped) {
            begun = true;
            begun.notify_one();
            while (!stopped())
                std::this_thread::yield();
            ++stepsAfterStop;
        },
        [&] { ended = true; });
    begun.wait(false);
    work.stop();
    EXPECT_EQ(stepsAfterStop, 1);
    EXPECT_FALSE(work.running());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
}

} // namespace
} // namespace qfm
