#include "platform/web/WebViewFactory.h"

#include "platform/base/WebAddress.h"
#include "platform/desktop/DesktopLauncher.h"
#include "platform/web/DescriptorWatch.h"
#include "platform/web/PageScripts.h"
#include "platform/web/ReachableHosts.h"
#include "platform/web/SocksRelay.h"
#include "platform/web/UdpSocketCap.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qfm {

const char *const WebViewFactory::kPageMark = "qfmFilteredPage";

namespace {

// Marks a page that was given something to show.
const char *const kShowsMark = "qfmShowsPage";

// The engine's one way out, for the whole program: the engine is started
// once, with one set of switches, for every profile.
struct EngineRoute {
    std::shared_ptr<ReachableHosts> reachable = std::make_shared<ReachableHosts>();
    SocksRelay *relay = nullptr;
};

EngineRoute &engineRoute()
{
    static EngineRoute route;
    return route;
}

void stopRelay()
{
    delete engineRoute().relay;
    engineRoute().relay = nullptr;
}

// The process's descriptors are one for all views: one watch. It goes
// before the application object does, as its timer needs the event loop.
DescriptorWatch *&programWatch()
{
    static DescriptorWatch *watch = nullptr;
    return watch;
}

void stopWatch()
{
    delete programWatch();
    programWatch() = nullptr;
}

constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The engine reads its switches from the environment once, when the first
// profile starts it; every view is made here, so they are in place before
// that. Programs the process starts inherit its environment, and a browser
// built on the same engine, opened from a page's link, would send its
// traffic to this relay: once the engine has started, the environment
// holds what it held before (`restoreEngineFlags`).
struct EngineFlags {
    bool added = false;
    bool restored = false;
    bool hadOwn = false;
    QByteArray own;
};

EngineFlags &engineFlags()
{
    static EngineFlags flags;
    return flags;
}

void restoreEngineFlags()
{
    EngineFlags &flags = engineFlags();
    if (!flags.added || flags.restored)
        return;
    flags.restored = true;
    if (flags.hadOwn)
        qputenv(kEngineFlags, flags.own);
    else
        qunsetenv(kEngineFlags);
}

void addEngineSwitches()
{
    EngineFlags &engine = engineFlags();
    if (engine.added)
        return;
    engine.added = true;
    engine.hadOwn = qEnvironmentVariableIsSet(kEngineFlags);
    engine.own = qgetenv(kEngineFlags);
    capUdpSockets();
    EngineRoute &route = engineRoute();
    route.relay = new SocksRelay(route.reachable);
    qAddPostRoutine(stopRelay);
    // Every connection of the engine goes through the relay, which opens
    // only those to a place the request filter let a page ask for. WebRTC
    // opens its TCP connections (TURN, TURN over TLS) past the filter, in
    // any frame or realm of a page, and no switch of the engine turns it
    // off: through the relay they find every place closed. Loopback
    // addresses too go through it, or a page could reach a local server.
    // A relay that could not listen leaves the engine a port with nothing
    // behind it, never a direct way.
    const quint16 port = route.relay->port() != 0 ? route.relay->port() : 1;
    QByteArray flags = engine.own;
    flags += " --proxy-server=socks5://127.0.0.1:" + QByteArray::number(port) +
             " --proxy-bypass-list=<-loopback>";
    // WebRTC sends UDP (STUN, TURN) without a proxy: none, as the relay
    // carries none. WebTransport sends QUIC the same way; its interface
    // goes from windows and workers alike. A shared worker's WebSocket
    // passes no request filter: there are no shared workers.
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --disable-blink-features=WebTransport,SharedWorker";
    qputenv(kEngineFlags, flags.trimmed());
}

MailActivation mailActivation(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    const QString kind = map.value(QStringLiteral("kind")).toString();
    MailActivation activation;
    activation.address = QUrl(map.value(QStringLiteral("address")).toString());
    if (kind == QLatin1String("link"))
        activation.kind = MailActivation::Kind::Link;
    else if (kind == QLatin1String("form"))
        activation.kind = MailActivation::Kind::Form;
    return activation;
}

void applySettings(QWebEngineSettings *settings)
{
    // Local pages may open the files the request filter allows but nothing
    // on the network.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // A page that cannot be loaded leaves the view as it was; the program
    // says what went wrong.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Every address of another program comes to the page's judgement, and
    // the page lets the engine hand over none: the program itself opens a
    // `mailto:` address the user clicked. The engine's own rule (a gesture
    // of the user) lets a page's timer through for seconds after any click.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

/// A page whose navigations are judged before they start, so a refused one
/// leaves the page as it is.
class FilteredPage : public QWebEnginePage {
  public:
    FilteredPage(QWebEngineProfile *profile, PageContent content, const PageAccess &access,
                 std::shared_ptr<int> blocked, QObject *parent)
        : QWebEnginePage(profile, parent), m_content(content), m_access(access), m_blocked(blocked),
          m_filter(new PageRequestFilter(access, content, std::move(blocked),
                                         engineRoute().reachable, this))
    {
        setUrlRequestInterceptor(m_filter);
        setProperty(WebViewFactory::kPageMark, true);
        applySettings(settings());
    }

    /// The user leaves the page: the connections it opened that no page
    /// still shown asked for end at once, requests the engine lets outlive
    /// the page among them, and it opens no more.
    void leave() { m_filter->leavePage(); }

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        const bool accepted = accepts(url, type);
        // The document shown is left before the request of the next one
        // starts, which would otherwise wait behind its connections (a
        // redirect is on the way to that next one).
        if (accepted && isMainFrame && type != NavigationTypeRedirect)
            m_filter->startDocument();
        return accepted;
    }

  private:
    bool accepts(const QUrl &url, NavigationType type)
    {
        // The program's own load: the request filter judges it, and a
        // refusal is a failed load that the program reports.
        if (type == NavigationTypeTyped && isPageScheme(url.scheme()))
            return true;
        if (url.scheme() == QLatin1String("mailto")) {
            openMailIfClicked(url);
            return false;
        }
        if (isPageNavigationAllowed({url, m_content}, m_access))
            return true;
        ++*m_blocked;
        return false;
    }

    // The engine's word that the user took part is no proof (a timer keeps
    // it for seconds after any click): the guard's record of the click
    // decides, and the program itself hands the address over.
    void openMailIfClicked(const QUrl &url)
    {
        runJavaScript(QStringLiteral("typeof qfmTakeActivation === 'function' ? "
                                     "qfmTakeActivation() : null"),
                      pageScriptWorld(), [url, blocked = m_blocked](const QVariant &taken) {
                          if (opensMail(url, mailActivation(taken)))
                              DesktopLauncher::openUrl(url);
                          else
                              ++*blocked;
                      });
    }

    PageContent m_content;
    PageAccess m_access;
    std::shared_ptr<int> m_blocked;
    PageRequestFilter *m_filter;
};

} // namespace

DescriptorWatch &WebViewFactory::descriptorWatch()
{
    if (!programWatch()) {
        programWatch() = new DescriptorWatch;
        programWatch()->leaveSocketRoom();
        qAddPostRoutine(stopWatch);
    }
    return *programWatch();
}

WebViewFactory::WebViewFactory(PageAccess access, Shows shows)
    : m_access(std::move(access)), m_shows(shows)
{
    addEngineSwitches();
    m_profile = std::make_unique<QWebEngineProfile>();
    // The first profile started the engine, which has read its switches.
    restoreEngineFlags();
    // Each page's own filter adds the places its document asks for.
    m_profile->setUrlRequestInterceptor(
        new PageRequestFilter(m_access, PageContent::Unknown, m_blocked, {}, m_profile.get()));
    applySettings(m_profile->settings());
    injectPageScripts(*m_profile->scripts());
}

WebViewFactory::~WebViewFactory()
{
    if (programWatch())
        programWatch()->leave(m_profile.get());
    // Pages before the profile they use.
    for (const QPointer<QWebEngineView> &view : m_views)
        delete view.data();
}

QWebEnginePage *WebViewFactory::createPage(PageContent content, QWebEngineView *view)
{
    return new FilteredPage(m_profile.get(), content, m_access, m_blocked, view);
}

QWebEngineView *WebViewFactory::createView(QWidget *parent)
{
    auto *view = new QWebEngineView(parent);
    view->setPage(createPage(PageContent::Local, view));
    m_views.emplace_back(view);
    return view;
}

QWebEnginePage *WebViewFactory::replacePage(QWebEngineView *view, const QUrl &url)
{
    const PageContent content =
        isWebAddress(url.toString()) ? PageContent::Web : PageContent::Local;
    if (!isPageRequestAllowed({url, {}, true, content}, m_access)) {
        ++*m_blocked;
        return nullptr;
    }
    QWebEnginePage *old = view->page();
    QWebEnginePage *page = createPage(content, view);
    page->setProperty(kShowsMark, true);
    view->setPage(page);
    if (old && old->property(kPageMark).toBool()) {
        // Its owner hears nothing more of it; its last requests still meet
        // its own filter until it is gone.
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        if (auto *filtered = dynamic_cast<FilteredPage *>(old))
            filtered->leave();
        old->triggerAction(QWebEnginePage::Stop);
        old->deleteLater();
    }
    if (m_shows == Shows::OutsidePages)
        descriptorWatch().hold(m_profile.get(), [this] { return dropPages(); });
    return page;
}

int WebViewFactory::dropPages()
{
    if (m_shows != Shows::OutsidePages)
        return 0;
    int dropped = 0;
    for (const QPointer<QWebEngineView> &view : m_views) {
        QWebEnginePage *old = view ? view->page() : nullptr;
        if (!old || !old->property(kShowsMark).toBool())
            continue;
        view->setPage(createPage(PageContent::Local, view));
        // At once, not later: what the page made is freed as the engine
        // lets the page go, and a message shown now runs an event loop of
        // its own, which would keep a later deletion waiting.
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        delete old;
        ++dropped;
    }
    if (programWatch())
        programWatch()->leave(m_profile.get());
    if (dropped > 0 && m_pagesDropped)
        m_pagesDropped();
    return dropped;
}

} // namespace qfm
