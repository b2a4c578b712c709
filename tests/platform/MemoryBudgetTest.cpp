#include "platform/base/MemoryBudget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

// The stop is the caller's and may take its time or its own locks: the
// budget is not locked while it is asked, so that another thread can give
// memory back (or reserve) meanwhile.
TEST(MemoryBudget, TheStopIsAskedWithoutHoldingTheBudget)
{
    MemoryBudget budget(100 * kMb);
    MemoryBudget::Reservation holder;
    std::thread([&] {
        ASSERT_TRUE(budget.reserve(60 * kMb, holder, QStringLiteral("holder")));
    }).join();
    std::atomic<bool> givenBackWhileAsked{false};
    auto waiter = std::async(std::launch::async, [&] {
        MemoryBudget::Reservation piece;
        return budget.reserve(60 * kMb, piece, QStringLiteral("waiter"), [&] {
            if (givenBackWhileAsked)
                return false;
            // Another thread gives the memory back while the stop is asked;
            // it would wait for the budget's lock if the stop were asked
            // under it.
            auto given = std::make_shared<std::promise<void>>();
            auto done = given->get_future();
            std::thread([&holder, given] {
                holder.release();
                given->set_value();
            }).detach();
            givenBackWhileAsked =
                done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            return !givenBackWhileAsked;
        });
    });
    const Status status = waiter.get();
    EXPECT_TRUE(givenBackWhileAsked) << "the release waited for the stop to be answered";
    EXPECT_TRUE(status) << status.message().toStdString();
}

// The total follows what the machine, or the control group the program
// runs in, has: half of the smaller, never more than the ceiling; nothing
// known keeps the ceiling.
TEST(MemoryBudget, TheTotalIsHalfOfWhatTheMachineOrItsGroupHasUpToTheCeiling)
{
    constexpr qint64 kGb = qint64(1) << 30;
    struct Case {
        const char *name;
        MemoryBudget::MachineMemory memory;
        qint64 total;
    } cases[] = {
        {"a large machine", {24 * kGb, 0}, MemoryBudget::kProcessTotal},
        {"a machine of 4 GB", {4 * kGb, 0}, 2 * kGb},
        {"a machine of exactly twice the ceiling", {6 * kGb, 0}, MemoryBudget::kProcessTotal},
        {"a container of 2 GB on a large machine", {24 * kGb, 2 * kGb}, kGb},
        {"a group above what the machine has", {4 * kGb, 16 * kGb}, 2 * kGb},
        {"a group of 8 GB", {64 * kGb, 8 * kGb}, MemoryBudget::kProcessTotal},
        {"only the group known", {0, 1 * kGb}, kGb / 2},
        {"nothing known", {0, 0}, MemoryBudget::kProcessTotal},
        {"a very small machine", {512 * kMb, 0}, 256 * kMb},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MemoryBudget::totalFor(c.memory), c.total) << c.name;
}

// The machine's memory and its group's limit as the kernel's files say
// them: version 2's and version 1's groups, a group's limit held by a group
// above it, a container that shows its own group as the root, and "no
// limit" written either way.
TEST(MemoryBudget, TheMachineAndGroupLimitsAreReadFromTheKernelsFiles)
{
    constexpr qint64 kGb = qint64(1) << 30;
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> files; // under the root
        qint64 installed, groupLimit;
    } cases[] = {
        {"version 2, the group's own limit",
         {{"proc/meminfo", "MemTotal:        4194304 kB\nMemFree:  1000 kB\n"},
          {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"sys/fs/cgroup/user.slice/app.scope/memory.max", "2147483648\n"},
          {"sys/fs/cgroup/user.slice/memory.max", "max\n"}},
         4 * kGb,
         2 * kGb},
        {"version 2, a limit of the group above",
         {{"proc/meminfo", "MemTotal:       25165824 kB\n"},
          {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
          {"sys/fs/cgroup/user.slice/memory.max", "3221225472\n"}},
         24 * kGb,
         3 * kGb},
        {"version 2, a container that sees its group as the root",
         {{"proc/meminfo", "MemTotal:       25165824 kB\n"},
          {"proc/self/cgroup", "0::/\n"},
          {"sys/fs/cgroup/memory.max", "1073741824\n"}},
         24 * kGb,
         kGb},
        {"version 1, its group path not there in the container",
         {{"proc/meminfo", "MemTotal:       25165824 kB\n"},
          {"proc/self/cgroup", "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "2147483648\n"}},
         24 * kGb,
         2 * kGb},
        {"version 1 without a limit",
         {{"proc/meminfo", "MemTotal:       25165824 kB\n"},
          {"proc/self/cgroup", "4:memory:/\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         24 * kGb,
         0},
        {"nothing to read", {}, 0, 0},
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        for (const auto &[path, text] : c.files) {
            const QString file = root.filePath(QString::fromLatin1(path));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text);
        }
        const MemoryBudget::MachineMemory memory = MemoryBudget::readMachineMemory(root.path());
        EXPECT_EQ(memory.installed, c.installed) << c.name;
        EXPECT_EQ(memory.groupLimit, c.groupLimit) << c.name;
    }
    // This machine: the process's total is the one its figures give.
    EXPECT_EQ(MemoryBudget::process().total(),
              MemoryBudget::totalFor(MemoryBudget::readMachineMemory()));
}

} // namespace
} // namespace qfm
