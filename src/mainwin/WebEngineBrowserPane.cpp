#include "mainwin/WebEngineBrowserPane.h"

#include <QPageLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qfm {

WebEngineBrowserPane::WebEngineBrowserPane(QWidget *viewParent, QObject *parent)
    : IBrowserPane(parent), m_view(new QWebEngineView(viewParent))
{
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
    delete m_view.data();
}

void WebEngineBrowserPane::applyPageSettings(QWebEngineSettings *settings)
{
    // Generated pages come from the local disk; they may open their own
    // folder's files but nothing on the network.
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
    m_view->load(url);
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
    m_requested = true;
    m_requestedUrl = m_view->url();
    m_view->reload();
}

QUrl WebEngineBrowserPane::address() const
{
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
