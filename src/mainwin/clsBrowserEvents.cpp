#include "mainwin/clsBrowserEvents.h"

#include "core/AppState.h"

#include <utility>

namespace qfm {

namespace {

// Shorter addresses are never a page the program shows (the engine's
// "about:" pages, a bare scheme).
constexpr qsizetype kMinimumShownAddress = 10;

} // namespace

clsBrowserEvents::clsBrowserEvents(AppState &app, IBrowserPane &pane, QObject *parent)
    : QObject(parent), m_app(app), m_pane(pane)
{
    connect(&m_pane, &IBrowserPane::loadCompleted, this, &clsBrowserEvents::onLoadCompleted);
    connect(&m_pane, &IBrowserPane::loadFailed, this,
            [this](const QUrl &, int, const QString &errorText) { onLoadFailed(errorText); });
    connect(&m_pane, &IBrowserPane::loadStopped, this, [this] { m_addressTyped = false; });
}

QString clsBrowserEvents::displayAddress(const QUrl &url)
{
    return url.toDisplayString();
}

QUrl clsBrowserEvents::addressFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A path of this machine is a local file even when it has no scheme.
    if (trimmed.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(trimmed);
    // An address written out in full is taken as written, so that a broken
    // one is reported instead of guessed into something else.
    if (trimmed.contains(QLatin1String("://")) ||
        trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(trimmed, QUrl::TolerantMode);
    return QUrl::fromUserInput(trimmed);
}

void clsBrowserEvents::navigateToAddress(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const QUrl url = addressFromText(text);
    if (!url.isValid()) {
        m_app.reporter->show(QStringLiteral("Address Click: ") + url.errorString(),
                             MessageReporter::Kind::Error);
        return;
    }
    // A refused address keeps the page; the pane says so before `navigate`
    // returns, and the user who typed it is told why nothing happened. So
    // is one that fails later (the engine may wait for a connection first):
    // the page the user asked for is not left blank without a word.
    m_addressTyped = true;
    m_pane.navigate(url);
    m_addressTyped = m_pane.busy();
}

void clsBrowserEvents::onLoadCompleted(const QUrl &url)
{
    m_addressTyped = false;
    const QString address = displayAddress(url);
    if (address.size() >= kMinimumShownAddress &&
        !address.toUpper().contains(QLatin1String("DNSERROR")))
        emit addressChanged(address);
}

void clsBrowserEvents::onLoadFailed(const QString &errorText)
{
    if (std::exchange(m_addressTyped, false)) {
        m_app.reporter->show(QStringLiteral("Address Click: ") + errorText,
                             MessageReporter::Kind::Error);
        return;
    }
    // The engine shows no error page; the user hears of it only when the
    // program started without a connection.
    if (!m_app.IsOnline)
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("nonetwork")));
}

} // namespace qfm
