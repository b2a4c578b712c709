#include "platform/base/MemoryBudget.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace qfm
