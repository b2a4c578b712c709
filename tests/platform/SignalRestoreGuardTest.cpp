/*
 * Checks that a SignalRestoreGuard, once SIGTERM or SIGINT is raised, runs its restore callback
 * exactly once from the event loop, then hands the signal number to its second callback.
 */
#include "platform/display/DisplayModes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace qfm;

TEST(SignalRestoreGuard, RestoresFromTheEventLoopWhenASignalArrives)
{
    for (const int number : {SIGTERM, SIGINT}) {
        int restored = 0;
        int ended = 0;
        {
            SignalRestoreGuard guard([&] { ++restored; }, [&](int signal) { ended = signal; });
            ASSERT_EQ(::raise(number), 0);
            // Nothing runs inside the signal handler itself.
            EXPECT_EQ(restored, 0);
            QDeadlineTimer deadline(5000);
            // Pumps events in 20 ms slices for at most 5 s; ended stays 0 until the second
            // callback runs.
            while (ended == 0 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(restored, 1) << number;
        EXPECT_EQ(ended, number);
    }
}
