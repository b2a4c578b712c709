// The program's watch over its descriptors, with a measure the test sets:
// once the process has stood at the ceiling for a while it lets go the
// pages shown before and says so once; and the process's own cap on new
// network sockets just above the ceiling, which reads the watch's looks.
#include "platform/web/DescriptorWatch.h"
#include "platform/web/ReachableHosts.h"
#include "platform/web/SocksRelay.h"
#include "platform/web/UdpSocketCap.h"

#include "LoopbackSockets.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qfm {
namespace {

TEST(DescriptorUse, TheCeilingLeavesAQuarterOfTheLimitNeverLessThan256FreeAndStaysSmall)
{
    const struct {
        long limit;
        long ceiling;
    } cases[] = {
        {1024, 768},     // a desktop session's usual limit
        {4096, 3072},    //
        {800, 544},      // a quarter would be less than 256
        {512, 256},      //
        {300, 150},      // too small for 256: half
        {5460, 4095},    // the last limit whose three quarters count
        {524288, 4096},  // a desktop's hard limit, which the program raises to
        {1048576, 4096}, //
    };
    for (const auto &c : cases)
        EXPECT_EQ(descriptorCeiling(c.limit), c.ceiling) << c.limit;
}

TEST(DescriptorUse, CountsWhatTheProcessHolds)
{
    const long before = openDescriptors();
    ASSERT_GT(before, 2);
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QFile>> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(std::make_unique<QFile>(dir.filePath(QString::number(i))));
        ASSERT_TRUE(files.back()->open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(openDescriptors(), before + 5);
    files.clear();
    EXPECT_EQ(openDescriptors(), before);
}

/// What the watch said, in order: the descriptors held, and the ceiling.
struct Said {
    explicit Said(DescriptorWatch &watch)
    {
        QObject::connect(&watch, &DescriptorWatch::pagesStopped, [this](long open, long ceiling) {
            messages.push_back({open, ceiling});
        });
    }
    std::vector<std::pair<long, long>> messages;
};

/// A holder of pages that counts how often it was asked to let them go;
/// as it does, it shows none any more.
struct Holder : QObject {
    explicit Holder(int pages) : pages(pages) {}
    int pages;
    int stops = 0;
    std::function<int()> stop(DescriptorWatch &watch)
    {
        return [this, &watch] {
            ++stops;
            watch.leave(this);
            return pages;
        };
    }
};

// Looks `times` times; how many of them let pages go.
int look(DescriptorWatch &watch, int times)
{
    int stopped = 0;
    for (int i = 0; i < times; ++i)
        stopped += watch.check() ? 1 : 0;
    return stopped;
}

constexpr int kLooks = DescriptorWatch::kLooksOver;

TEST(DescriptorWatch, AtTheCeilingForAWhileEveryPageShownBeforeIsLetGoAndTheWatchSaysSoOnce)
{
    DescriptorUse use{100, 768};
    DescriptorWatch watch([&use] { return use; });
    Said said(watch);
    Holder pane(1);
    Holder preview(1);
    Holder gone(1);
    watch.hold(&pane, pane.stop(watch));
    watch.hold(&preview, preview.stop(watch));
    watch.hold(&gone, gone.stop(watch));
    watch.leave(&gone);

    // Under the ceiling nothing happens; a moment at it neither.
    use.open = 767;
    EXPECT_EQ(look(watch, 3 * kLooks), 0);
    use.open = 768;
    EXPECT_EQ(look(watch, kLooks - 1), 0);
    use.open = 700;
    EXPECT_EQ(look(watch, 1), 0);
    use.open = 900;
    EXPECT_EQ(look(watch, kLooks - 1), 0);
    EXPECT_EQ(pane.stops + preview.stops, 0);

    // A page shown after the process reached the ceiling (the user left
    // the page that did it) is not the one let go.
    Holder next(1);
    watch.hold(&next, next.stop(watch));
    use.open = 768;
    EXPECT_EQ(look(watch, 1), 1);
    EXPECT_EQ(pane.stops, 1);
    EXPECT_EQ(preview.stops, 1);
    EXPECT_EQ(gone.stops, 0);
    EXPECT_EQ(next.stops, 0);
    ASSERT_EQ(said.messages.size(), 1u);
    EXPECT_EQ(said.messages[0], std::make_pair(768L, 768L));

    // Back under while what they made is freed: the next page stays.
    use.open = 300;
    EXPECT_EQ(look(watch, 3 * kLooks), 0);
    // A page that takes the process to the ceiling again is let go again,
    // and said so again.
    use.open = 800;
    EXPECT_EQ(look(watch, kLooks), 1);
    EXPECT_EQ(next.stops, 1);
    EXPECT_EQ(pane.stops, 1); // it showed no page since
    EXPECT_EQ(said.messages.size(), 2u);
}

TEST(DescriptorWatch, OverTheCeilingWithNoPageShownItLetsNothingGoAndSaysNothing)
{
    DescriptorUse use{1000, 768};
    DescriptorWatch watch([&use] { return use; });
    Said said(watch);
    Holder blank(0);
    watch.hold(&blank, blank.stop(watch));
    EXPECT_EQ(look(watch, 3 * kLooks), 0);
    EXPECT_EQ(blank.stops, 1);
    EXPECT_EQ(said.messages.size(), 0u);
    // A use it cannot tell, or no limit, never reaches the ceiling.
    watch.hold(&blank, blank.stop(watch));
    use = {-1, 768};
    EXPECT_EQ(look(watch, 3 * kLooks), 0);
    use = {100000, -1};
    EXPECT_EQ(look(watch, 3 * kLooks), 0);
    EXPECT_EQ(blank.stops, 1);
}

TEST(DescriptorWatch, LooksByItselfWhileAPageIsShownAndForgetsAHolderThatIsGone)
{
    const DescriptorUse use{2000, 768};
    DescriptorWatch watch([&use] { return use; }, 10);
    Said said(watch);
    {
        Holder gone(1);
        watch.hold(&gone, gone.stop(watch));
    }
    Holder pane(1);
    watch.hold(&pane, pane.stop(watch));
    EXPECT_TRUE(test::waitUntil([&said] { return !said.messages.empty(); }, 10000));
    EXPECT_EQ(pane.stops, 1);
}

// Makes a socket of `type` and tells whether it could; closes it again.
bool makes(int domain, int type)
{
    const int fd = ::socket(domain, type, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The room the watch leaves, taken one socket at a time: network sockets
// of both kinds use it up, local ones do not; with no room left no UDP
// socket is made, and a TCP one still is.
TEST(UdpSocketCap, PastItsRoomTheProcessRefusesNewUdpSocketsAndNothingElse)
{
    capUdpSockets();
    setSocketRoom(3);
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC));
    EXPECT_TRUE(makes(AF_INET6, SOCK_STREAM));
    EXPECT_TRUE(takeSocketRoom());
    const bool udp = makes(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int refusal = errno;
    const bool udp6 = makes(AF_INET6, SOCK_DGRAM);
    const bool tcp = makes(AF_INET, SOCK_STREAM | SOCK_CLOEXEC);
    const bool taken = takeSocketRoom();
    const bool local = makes(AF_UNIX, SOCK_DGRAM);
    const bool tcpPastTheRoom = makes(AF_INET6, SOCK_STREAM);
    setSocketRoom(kUnlimitedSocketRoom);
    EXPECT_FALSE(udp);
    EXPECT_EQ(refusal, EMFILE);
    EXPECT_FALSE(udp6);
    EXPECT_TRUE(tcp);
    EXPECT_FALSE(taken);
    EXPECT_TRUE(tcpPastTheRoom);
    EXPECT_TRUE(local);
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
}

// What the relay's clients may still take of the room (three descriptors
// a connection, the engine's end among them, and two a waiting client) is
// no UDP socket's: a burst of them leaves the relay's connections room
// inside the ceiling. A client the relay takes uses its share and the room
// alike; once the relay is gone, its share is the UDP sockets' again.
TEST(UdpSocketCap, TheRoomTheRelaysClientsMayStillTakeIsNoUdpSockets)
{
    capUdpSockets();
    // Two connections and one waiting client: 3 x 2 + 2.
    constexpr long kShare = 8;
    auto relay = std::make_unique<SocksRelay>(std::make_shared<ReachableHosts>(),
                                              SocksRelayLimits{.descriptors = 4});
    ASSERT_NE(relay->port(), 0);
    setSocketRoom(kShare + 2);
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_TRUE(makes(AF_INET6, SOCK_DGRAM));
    EXPECT_FALSE(makes(AF_INET, SOCK_DGRAM));

    // A client, answered once the relay has taken it.
    const int client = test::connectToLoopback(relay->port());
    ASSERT_GE(client, 0);
    const char greeting[] = {5, 1, 0};
    ASSERT_EQ(::send(client, greeting, sizeof greeting, MSG_NOSIGNAL), 3);
    char answer[2] = {};
    ASSERT_EQ(::recv(client, answer, sizeof answer, MSG_WAITALL), 2);
    EXPECT_FALSE(makes(AF_INET, SOCK_DGRAM));
    ::close(client);

    relay.reset();
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    setSocketRoom(kUnlimitedSocketRoom);
}

// While the relay takes no client (its connections and its waiting room
// are full) and a page from outside is watched, a new TCP socket is
// refused at once, not made only for the relay to turn it away; the
// relay's own socket to a far end is still made. Once a connection ends,
// TCP sockets are made again.
TEST(UdpSocketCap, WhileTheRelayTakesNoClientOnlyItsOwnTcpSocketsAreMade)
{
    capUdpSockets();
    const int far = test::listenOnLoopback(8);
    ASSERT_GE(far, 0);
    auto reachable = std::make_shared<ReachableHosts>();
    reachable->add(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(test::localPort(far))),
                   reachable->newAsker());
    // One connection, and room for one client to wait.
    SocksRelay relay(reachable, {.descriptors = 2});
    ASSERT_NE(relay.port(), 0);
    setSocketRoom(1000);
    const char greeting[] = {5, 1, 0};
    const auto greet = [&greeting](int fd) {
        return ::send(fd, greeting, sizeof greeting, MSG_NOSIGNAL) == 3;
    };
    char answer[10] = {};
    const int served = test::connectToLoopback(relay.port());
    ASSERT_TRUE(greet(served));
    ASSERT_EQ(::recv(served, answer, 2, MSG_WAITALL), 2);
    const int waiting = test::connectToLoopback(relay.port());
    ASSERT_TRUE(greet(waiting));
    // Once the relay has taken the waiting client.
    int refusal = 0;
    EXPECT_TRUE(test::waitUntil(
        [&refusal] {
            const bool made = makes(AF_INET, SOCK_STREAM);
            refusal = errno;
            return !made;
        },
        10000));
    EXPECT_EQ(refusal, EMFILE);
    EXPECT_FALSE(makes(AF_INET6, SOCK_STREAM));
    EXPECT_TRUE(makes(AF_UNIX, SOCK_STREAM));
    // The connection served reaches its far end.
    const quint16 port = test::localPort(far);
    const char request[] = {5, 1, 0, 1, 127, 0, 0, 1, char(port >> 8), char(port & 0xFF)};
    ASSERT_EQ(::send(served, request, sizeof request, MSG_NOSIGNAL), 10);
    ASSERT_EQ(::recv(served, answer, 10, MSG_WAITALL), 10);
    EXPECT_EQ(answer[1], 0);

    // It ends: the waiting client is served, and the relay has room again.
    const int farEnd = ::accept(far, nullptr, nullptr);
    ASSERT_GE(farEnd, 0);
    ::close(farEnd);
    ::close(served);
    ASSERT_EQ(::recv(waiting, answer, 2, MSG_WAITALL), 2);
    EXPECT_TRUE(makes(AF_INET, SOCK_STREAM));
    ::close(waiting);
    ::close(far);
    setSocketRoom(kUnlimitedSocketRoom);
}

// A page refused UDP sockets short of the ceiling, by what the relay's
// connections may still take, has brought the process to its ceiling as
// far as they go: the program's watch lets it go, as one at the ceiling.
TEST(UdpSocketCap, APageRefusedUdpSocketsShortOfTheCeilingByTheRelaysShareIsLetGo)
{
    capUdpSockets();
    forgetUdpRefusals();
    const long ceiling = 768;
    const long share = 100;
    reserveForRelay(share);
    DescriptorUse use{ceiling - 50, ceiling};
    DescriptorWatch watch([&use] { return use; });
    watch.leaveSocketRoom();
    Holder pane(1);
    watch.hold(&pane, pane.stop(watch));
    EXPECT_EQ(look(watch, 3 * kLooks), 0);
    EXPECT_FALSE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_EQ(look(watch, kLooks), 1);
    EXPECT_EQ(pane.stops, 1);
    reserveForRelay(-share);
    forgetUdpRefusals();
    setSocketRoom(kUnlimitedSocketRoom);
}

// The program's watch leaves the room from its own looks: what the
// process really holds, up to a little past the ceiling; no limit once it
// watches no page, nor while what a page left behind is freed; a plain
// watch leaves none.
TEST(UdpSocketCap, TheProgramsWatchLeavesRoomUpToALittlePastTheCeiling)
{
    capUdpSockets();
    const long ceiling = 768;
    DescriptorUse use{100, ceiling};
    DescriptorWatch watch([&use] { return use; });
    watch.leaveSocketRoom();
    Holder pane(1);
    watch.hold(&pane, pane.stop(watch));
    use.open = ceiling + DescriptorWatch::kAboveCeiling - 2;
    watch.check();
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_FALSE(makes(AF_INET, SOCK_DGRAM));
    // The next look gives room again, as much as the process has.
    use.open -= 1;
    watch.check();
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_FALSE(makes(AF_INET, SOCK_DGRAM));
    // A new page shown while the one left still holds its descriptors gets
    // its connections until a look finds the process under the ceiling.
    Holder next(1);
    use.open = ceiling + 100;
    watch.hold(&next, next.stop(watch));
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    watch.check();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(makes(AF_INET, SOCK_DGRAM)) << i;
    use.open = ceiling + DescriptorWatch::kAboveCeiling - 1;
    watch.check();
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM)) << "still over: still freed";
    use.open = ceiling - 1;
    watch.check();
    use.open = ceiling + DescriptorWatch::kAboveCeiling - 1;
    watch.check();
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    EXPECT_FALSE(makes(AF_INET, SOCK_DGRAM));
    watch.leave(&pane);
    watch.leave(&next);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(makes(AF_INET, SOCK_DGRAM)) << i;

    DescriptorWatch plain([&use] { return use; });
    use.open = use.ceiling + 1000;
    plain.hold(&pane, pane.stop(plain));
    plain.check();
    EXPECT_TRUE(makes(AF_INET, SOCK_DGRAM));
    setSocketRoom(kUnlimitedSocketRoom);
}

} // namespace
} // namespace qfm
