/*
 * Wraps a web engine view behind `IBrowserPane`: each program navigation gets a fresh page from
 * the `WebViewFactory`, and the engine's loading reports become `loadCompleted`, `loadFailed` and
 * `loadStopped`. Busy has two parts. `m_requested` covers the time from `navigate` or `reload`
 * until the engine reports a start, and `m_loadsUnderWay` counts loads that have started and not
 * yet ended. `onLoadingChanged` updates both. `navigate` and the pages-dropped callback reset them
 * when a load is cut off and send a stop for it.
 */
#include "mainwin/WebEngineBrowserPane.h"

#include "core/AppState.h"
#include "platform/base/WebAddress.h"

#include <QPageLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qfm {

namespace {

// The engine's code for a request its filter refused.
constexpr int kRefusedError = -20;

} // namespace

WebEngineBrowserPane::WebEngineBrowserPane(PageAccess access, QWidget *viewParent, QObject *parent)
    : IBrowserPane(parent), m_views(std::move(access)), m_view(m_views.createView(viewParent))
{
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    // The program let the page go (it made the process hold too much): a
    // load under way ends there.
    m_views.setPagesDropped([this] {
        if (!busy())
            return;
        // The address is read before the state is cleared, because `address()` gives
        // `m_requestedUrl` only while `m_requested` is still true.
        const QUrl dropped = address();
        m_loadsUnderWay = 0;
        m_requested = false;
        emit loadStopped(dropped);
    });
    connect(m_view, &QWebEngineView::titleChanged, this, &IBrowserPane::titleChanged);
    connect(m_view, &QWebEngineView::printFinished, this, &IBrowserPane::printFinished);
}

WebEngineBrowserPane::~WebEngineBrowserPane() = default;

PageAccess WebEngineBrowserPane::programPageAccess(const AppState &app)
{
    PageAccess access;
    access.webPages = true;
    // The folder list is built afresh on each call from the current `Bookshelves`, always starting
    // with the program folder and leaving out web-address values.
    access.localFolders = [&app] {
        QStringList folders{app.ProgramFolder};
        for (const QString &folder : app.Bookshelves.Values())
            if (!isWebAddress(folder))
                folders.append(folder);
        return folders;
    };
    return access;
}

int WebEngineBrowserPane::blockedRequests() const
{
    return m_views.blockedRequests();
}

QWebEnginePage *WebEngineBrowserPane::freshPage(const QUrl &url)
{
    QWebEnginePage *page = m_views.replacePage(m_view, url);
    if (!page)
        return nullptr;
    // Loads counted for the replaced page no longer count toward busy.
    m_loadsUnderWay = 0;
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowserPane::onLoadingChanged);
    connect(page, &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString &, bool success) { emit printFinished(success); });
    return page;
}

QWidget *WebEngineBrowserPane::widget()
{
    return m_view;
}

void WebEngineBrowserPane::navigate(const QUrl &url)
{
    if (!m_view)
        return;
    // A load still under way goes with its page and ends as stopped, with
    // the new one already pending. A refused address leaves both as they
    // are.
    const bool replacing = busy();
    // Taken before `freshPage`: the pending request if its start has not arrived yet, otherwise
    // the URL the view shows.
    const QUrl older = m_requested ? m_requestedUrl : m_view->url();
    QWebEnginePage *page = freshPage(url);
    if (!page) {
        // Reported with the engine's own code for a filtered request, so listeners handle it like
        // one.
        emit loadFailed(url, kRefusedError, QStringLiteral("The address is refused."));
        return;
    }
    // The new request is marked pending before `loadStopped`, so a listener that asks `busy()`
    // sees the new load; `load` runs last.
    m_requested = true;
    m_requestedUrl = url;
    if (replacing)
        emit loadStopped(older);
    page->load(url);
}

void WebEngineBrowserPane::stop()
{
    if (m_view)
        m_view->stop();
}

void WebEngineBrowserPane::reload()
{
    if (!m_view)
        return;
    // Marked pending as `navigate` does, so `busy()` is true before the engine reports a start.
    m_requested = true;
    m_requestedUrl = m_view->url();
    m_view->reload();
}

QUrl WebEngineBrowserPane::address() const
{
    if (m_requested)
        return m_requestedUrl;
    return m_view ? m_view->url() : QUrl();
}

QString WebEngineBrowserPane::title() const
{
    return m_view ? m_view->title() : QString();
}

bool WebEngineBrowserPane::busy() const
{
    return m_requested || m_loadsUnderWay > 0;
}

void WebEngineBrowserPane::print(QPrinter *printer)
{
    if (m_view)
        m_view->print(printer);
    else
        emit printFinished(false);
}

void WebEngineBrowserPane::printToPdf(const QString &filePath, const QPageLayout &layout)
{
    if (m_view)
        m_view->page()->printToPdf(filePath, layout);
    else
        emit printFinished(false);
}

void WebEngineBrowserPane::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // The start ends the pending phase; from here on the counter alone keeps the pane busy.
        m_requested = false;
        ++m_loadsUnderWay;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
    // The guard keeps the count at zero or above when an end arrives with no start, as for a
    // navigation refused before it began.
    if (m_loadsUnderWay > 0)
        --m_loadsUnderWay;
    // A navigation refused before it began ends without a start; an older
    // load ending meanwhile leaves the newer request pending.
    if (m_requested && info.url() == m_requestedUrl)
        m_requested = false;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        emit loadCompleted(info.url());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        emit loadFailed(info.url(), info.errorCode(), info.errorString());
        break;
    // Stopped, and any other status, is reported as a stop.
    default:
        emit loadStopped(info.url());
        break;
    }
}

} // namespace qfm
