#include "mainwin/WebEngineBrowserPane.h"

#include "core/AppState.h"
#include "platform/base/WebAddress.h"

#include <QPageLayout>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qfm {

namespace {

// How long a stopped load may take to report its end before the next page
// is loaded anyway.
constexpr int kStopGraceMs = 3000;

} // namespace

WebEngineBrowserPane::WebEngineBrowserPane(PageAccess access, QWidget *viewParent, QObject *parent)
    : IBrowserPane(parent), m_profile(std::make_unique<QWebEngineProfile>()),
      m_view(new QWebEngineView(viewParent))
{
    m_filter = new PageRequestFilter(std::move(access), m_profile.get());
    m_profile->setUrlRequestInterceptor(m_filter);
    m_view->setPage(new QWebEnginePage(m_profile.get(), m_view));
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    applyPageSettings(m_view->settings());
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this,
            &WebEngineBrowserPane::onLoadingChanged);
    connect(m_view, &QWebEngineView::titleChanged, this, &IBrowserPane::titleChanged);
    connect(m_view, &QWebEngineView::printFinished, this, &IBrowserPane::printFinished);
    connect(m_view->page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString &, bool success) { emit printFinished(success); });
}

WebEngineBrowserPane::~WebEngineBrowserPane()
{
    // The page (with its view) before the profile it uses.
    delete m_view.data();
}

PageAccess WebEngineBrowserPane::programPageAccess(const AppState &app)
{
    PageAccess access;
    access.webPages = true;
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
    return m_filter->blockedRequests();
}

void WebEngineBrowserPane::applyPageSettings(QWebEngineSettings *settings)
{
    // Generated pages come from the local disk; they may open the files
    // the request filter allows but nothing on the network.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // A page that cannot be loaded leaves the pane as it was; the program
    // says what went wrong.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}

QWidget *WebEngineBrowserPane::widget()
{
    return m_view;
}

void WebEngineBrowserPane::navigate(const QUrl &url)
{
    if (!m_view)
        return;
    m_requested = true;
    m_requestedUrl = url;
    // The engine reports one start and one end for a run of loads that
    // overlap: a load begun while another is under way can finish after
    // the older one's end without a word. So the older one is stopped and
    // the new one begins once that end has come.
    if (m_loadsUnderWay > 0) {
        m_deferred = true;
        m_view->stop();
        // An engine that never reports the stopped load's end still gets
        // the page.
        QTimer::singleShot(kStopGraceMs, this, &WebEngineBrowserPane::loadDeferred);
        return;
    }
    m_deferred = false;
    m_view->load(url);
}

void WebEngineBrowserPane::loadDeferred()
{
    if (!m_deferred || !m_view)
        return;
    m_deferred = false;
    m_view->load(m_requestedUrl);
}

void WebEngineBrowserPane::stop()
{
    if (m_deferred) {
        m_deferred = false;
        m_requested = false;
    }
    if (m_view)
        m_view->stop();
}

void WebEngineBrowserPane::reload()
{
    if (!m_view)
        return;
    m_requested = true;
    m_requestedUrl = m_view->url();
    m_view->reload();
}

QUrl WebEngineBrowserPane::address() const
{
    if (m_deferred)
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
        m_requested = false;
        ++m_loadsUnderWay;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
    if (m_loadsUnderWay > 0)
        --m_loadsUnderWay;
    // Queued: the engine is not asked for a new page from inside its own
    // report.
    if (m_deferred && m_loadsUnderWay == 0)
        QMetaObject::invokeMethod(this, &WebEngineBrowserPane::loadDeferred, Qt::QueuedConnection);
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
    default:
        emit loadStopped(info.url());
        break;
    }
}

} // namespace qfm
