/*
 * Turns SIGTERM, SIGINT and SIGHUP into work on the Qt event loop: the handler writes the signal
 * number as one byte into a socket pair, and a notifier on its read end runs the restore callback,
 * then the end callback or the signal's default action. The constructor installs the handlers and
 * keeps the earlier ones; the destructor puts those back and closes the pair. The pair is
 * process-wide, so a guard made while one is open installs nothing.
 */
#include "platform/display/DisplayModes.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qfm {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the number goes through the pipe to the
// event loop.
void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

struct SignalRestoreGuard::Private {
    std::function<void()> restore;
    std::function<void(int)> end;
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[std::size(kSignals)] = {};
};

SignalRestoreGuard::SignalRestoreGuard(std::function<void()> restore,
                                       std::function<void(int)> end)
    : d(new Private)
{
    d->restore = std::move(restore);
    d->end = std::move(end);
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    d->notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        if (::read(g_pipe[0], &byte, 1) != 1)
            return;
        // No further byte is handled while restore runs; it is enabled again only after end
        // returns.
        d->notifier->setEnabled(false);
        if (d->restore)
            d->restore();
        if (d->end) {
            d->end(byte);
            d->notifier->setEnabled(true);
            return;
        }
        // End as the signal would have ended the program.
        struct sigaction usual = {};
        usual.sa_handler = SIG_DFL;
        ::sigaction(byte, &usual, nullptr);
        ::raise(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &d->previous[i]);
}

SignalRestoreGuard::~SignalRestoreGuard()
{
    if (!d->notifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &d->previous[i], nullptr);
    // The notifier goes before the descriptor it watches is closed.
    d->notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace qfm
