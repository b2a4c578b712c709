#include "platform/base/MemoryBudget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <future>
#include <thread>

namespace qfm {
namespace {

constexpr qint64 kMb = qint64(1) << 20;

// A piece larger than the whole total fails at once, naming what it is; a
// piece that fits beside the others is reserved, and given back when its
// reservation ends.
TEST(MemoryBudget, APieceLargerThanTheWholeFailsNamingItAndOthersAreGivenBack)
{
    MemoryBudget budget(100 * kMb);
    MemoryBudget::Reservation huge;
    const Status refused = budget.reserve(101 * kMb, huge, QStringLiteral("Reading the picture x.png"));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.message().startsWith(QStringLiteral("Reading the picture x.png")))
        << refused.message().toStdString();
    EXPECT_EQ(budget.reserved(), 0);
    {
        MemoryBudget::Reservation piece;
        ASSERT_TRUE(budget.reserve(60 * kMb, piece, QStringLiteral("piece")));
        EXPECT_EQ(budget.reserved(), 60 * kMb);
    }
    EXPECT_EQ(budget.reserved(), 0);
}

// A piece that fits once another is given back waits for it, and never
// takes the total past its bound; a thread that holds part of the budget
// does not wait for more (two such threads would wait for ever), and a
// stop ends a wait.
TEST(MemoryBudget, APieceWaitsForOthersOnlyWhenItHoldsNone)
{
    MemoryBudget budget(100 * kMb);
    auto first = std::make_unique<MemoryBudget::Reservation>();
    ASSERT_TRUE(budget.reserve(60 * kMb, *first, QStringLiteral("first")));

    // The holder asks for more than is left: refused at once.
    MemoryBudget::Reservation more;
    EXPECT_FALSE(budget.reserve(60 * kMb, more, QStringLiteral("more")));

    std::promise<void> waiting;
    std::atomic<bool> told{false};
    qint64 reservedWhileWaiting = -1;
    auto second = std::async(std::launch::async, [&] {
        MemoryBudget::Reservation piece;
        const Status status = budget.reserve(60 * kMb, piece, QStringLiteral("second"), [&] {
            if (!told.exchange(true))
                waiting.set_value();
            return false;
        });
        reservedWhileWaiting = budget.reserved();
        return status;
    });
    // The second asks its stop only while it waits.
    waiting.get_future().wait();
    EXPECT_EQ(budget.reserved(), 60 * kMb);
    first.reset();
    const Status status = second.get();
    EXPECT_TRUE(status) << status.message().toStdString();
    EXPECT_EQ(reservedWhileWaiting, 60 * kMb);

    // A stop ends a wait, naming what waited.
    MemoryBudget::Reservation holder;
    ASSERT_TRUE(budget.reserve(60 * kMb, holder, QStringLiteral("holder")));
    auto stopped = std::async(std::launch::async, [&] {
        MemoryBudget::Reservation piece;
        return budget.reserve(60 * kMb, piece, QStringLiteral("stopped"), [] { return true; });
    });
    const Status ended = stopped.get();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(ended.message().contains(QStringLiteral("stopped"))) << ended.message().toStdString();
}

// A reservation given back on another thread than the one that made it
// counts off its maker: the maker, holding nothing any more, waits for
// memory as any other thread does, and the thread that gave it back does
// not wait while it holds one of its own.
TEST(MemoryBudget, AReservationGivenBackElsewhereCountsOffTheThreadThatMadeIt)
{
    MemoryBudget budget(100 * kMb);
    MemoryBudget::Reservation held;
    std::thread([&] { ASSERT_TRUE(budget.reserve(60 * kMb, held, QStringLiteral("held"))); }).join();

    auto handed = std::make_unique<MemoryBudget::Reservation>();
    std::promise<void> made;
    std::promise<void> givenBack;
    std::promise<Status> waited;
    std::atomic<bool> asked{false};
    std::thread maker([&] {
        ASSERT_TRUE(budget.reserve(10 * kMb, *handed, QStringLiteral("handed")));
        made.set_value();
        givenBack.get_future().wait();
        MemoryBudget::Reservation piece;
        // Its stop is asked only while it waits.
        waited.set_value(budget.reserve(60 * kMb, piece, QStringLiteral("maker"), [&] {
            asked = true;
            return false;
        }));
    });
    made.get_future().wait();
    Status refused;
    std::thread([&] {
        handed.reset();
        MemoryBudget::Reservation own;
        ASSERT_TRUE(budget.reserve(30 * kMb, own, QStringLiteral("own")));
        MemoryBudget::Reservation more;
        refused = budget.reserve(60 * kMb, more, QStringLiteral("more"), [] { return true; });
    }).join();
    givenBack.set_value();
    // Waiting, the maker asks its stop; refused at once, it never does.
    auto result = waited.get_future();
    while (!asked && result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    held.release();
    const Status status = result.get();
    maker.join();
    EXPECT_TRUE(status) << status.message().toStdString();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(refused.message().contains(QStringLiteral("more than is left")))
        << refused.message().toStdString();
    EXPECT_EQ(budget.reserved(), 0);
}

// The main thread never waits for memory: a wait there would hold the
// windows still. A piece that does not fit beside the others fails at
// once, saying so, without asking its stop.
TEST(MemoryBudget, TheMainThreadDoesNotWaitForMemory)
{
    ASSERT_TRUE(QCoreApplication::instance());
    ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    MemoryBudget budget(100 * kMb);
    MemoryBudget::Reservation held;
    std::thread holder([&] { ASSERT_TRUE(budget.reserve(60 * kMb, held, QStringLiteral("held"))); });
    holder.join();
    bool asked = false;
    MemoryBudget::Reservation piece;
    const Status refused = budget.reserve(60 * kMb, piece, QStringLiteral("Reading the picture x.png"),
                                          [&] { return asked = true; });
    EXPECT_FALSE(refused);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(refused.message().contains(QStringLiteral("more than is left")))
        << refused.message().toStdString();
    EXPECT_TRUE(refused.message().startsWith(QStringLiteral("Reading the picture x.png")));
    EXPECT_EQ(budget.reserved(), 60 * kMb);
    held.release();
    EXPECT_TRUE(budget.reserve(60 * kMb, piece, QStringLiteral("fits")));
}

} // namespace
} // namespace qfm
