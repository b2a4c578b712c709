#include "mainwin/IBrowserPane.h"

#include "core/CancelState.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"

#include <QEventLoop>
#include <QPageLayout>

#include <functional>
#include <QTimer>

namespace qfm {

namespace {

// How often a wait looks at the cancel flag.
constexpr int kCancelPollMs = 50;

} // namespace

IBrowserPane::IBrowserPane(QObject *parent) : QObject(parent)
{
    connect(this, &IBrowserPane::loadCompleted, this, [this] { m_lastLoad = Wait::Loaded; });
    connect(this, &IBrowserPane::loadFailed, this, [this] { m_lastLoad = Wait::Failed; });
    connect(this, &IBrowserPane::loadStopped, this, [this] { m_lastLoad = Wait::Stopped; });
}

IBrowserPane::~IBrowserPane() = default;

QUrl IBrowserPane::pageAddress(const QString &fileOrAddress)
{
    if (isWebAddress(fileOrAddress))
        return QUrl(fileOrAddress, QUrl::TolerantMode);
    if (fileOrAddress.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(fileOrAddress, QUrl::TolerantMode);
    return QUrl::fromLocalFile(fileOrAddress);
}

IBrowserPane::Wait IBrowserPane::waitForLoad(int timeoutMs, const CancelState *cancel)
{
    if (cancel && cancel->CancelFlag())
        return Wait::Cancelled;
    if (!busy())
        return m_lastLoad;

    QEventLoop loop;
    Wait result = Wait::TimedOut;
    // A load that ends while a newer one is still under way does not end
    // the wait; the newer one's end does.
    const auto ended = [&](Wait how) {
        result = how;
        if (!busy())
            loop.quit();
    };
    connect(this, &IBrowserPane::loadCompleted, &loop, [&] { ended(Wait::Loaded); });
    connect(this, &IBrowserPane::loadFailed, &loop, [&] { ended(Wait::Failed); });
    connect(this, &IBrowserPane::loadStopped, &loop, [&] { ended(Wait::Stopped); });

    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, [&] {
        result = Wait::TimedOut;
        loop.quit();
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->CancelFlag()) {
            result = Wait::Cancelled;
            loop.quit();
        }
    });
    timeout.start(timeoutMs);
    if (cancel)
        poll.start(kCancelPollMs);
    // With a cancel flag the wait belongs to a progress window whose Cancel
    // must be clickable; any other wait is inside a command.
    if (cancel)
        waitInLongOperation(loop);
    else
        waitInCommand(loop);
    return result;
}

namespace {

// Runs `start` and waits for the print it starts to finish.
bool waitForPrint(IBrowserPane &pane, const std::function<void()> &start, int timeoutMs)
{
    QEventLoop loop;
    bool printed = false;
    bool finished = false;
    QObject::connect(&pane, &IBrowserPane::printFinished, &loop, [&](bool success) {
        printed = success;
        finished = true;
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    start();
    if (!finished) {
        timeout.start(timeoutMs);
        waitInCommand(loop);
    }
    return finished && printed;
}

} // namespace

bool IBrowserPane::printAndWait(QPrinter *printer, int timeoutMs)
{
    return waitForPrint(*this, [&] { print(printer); }, timeoutMs);
}

bool IBrowserPane::printToPdfAndWait(const QString &filePath, const QPageLayout &layout, int timeoutMs)
{
    return waitForPrint(*this, [&] { printToPdf(filePath, layout); }, timeoutMs);
}

} // namespace qfm
