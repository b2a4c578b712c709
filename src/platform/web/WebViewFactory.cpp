#include "platform/web/WebViewFactory.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qfm {

const char *const WebViewFactory::kPageMark = "qfmFilteredPage";

namespace {

bool isFilteredScheme(const QString &scheme)
{
    return scheme == QLatin1String("file") || scheme == QLatin1String("http") ||
           scheme == QLatin1String("https") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

// The engine reads its switches once, when the first profile starts it;
// every view is made here, so they are in place before that.
void addEngineSwitches()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // WebRTC sends UDP (STUN, TURN) past the request filter: none without
    // a proxy, and the program sets none. WebTransport sends QUIC the same
    // way; its interface goes from windows and workers alike.
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --disable-blink-features=WebTransport";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// TURN over TCP still leaves without UDP, and no switch of the engine turns
// the peer connection off. So every realm loses its interfaces before a
// page's script runs: the engine injects this into each frame's document,
// and a same-origin frame a script reaches before that (an iframe's first
// empty document) is cleaned when it is inserted or asked for.
const char kNoPeerConnections[] = R"JS((function () {
  'use strict';
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
               'RTCIceTransport', 'WebTransport'];
  var cleaned = new WeakSet();
  function clean(w) {
    try {
      if (!w || cleaned.has(w))
        return;
      cleaned.add(w);
      for (var i = 0; i < names.length; ++i)
        delete w[names[i]];
      w.addEventListener('DOMNodeInserted', function () {
        for (var j = 0; j < w.length; ++j)
          clean(w[j]);
      }, true);
      ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement'].forEach(function (type) {
        var proto = w[type] && w[type].prototype;
        if (!proto)
          return;
        ['contentWindow', 'contentDocument'].forEach(function (property) {
          var d = Object.getOwnPropertyDescriptor(proto, property);
          if (!d || !d.get)
            return;
          var get = d.get;
          Object.defineProperty(proto, property, {configurable: false, enumerable: d.enumerable,
            get: function () {
              var value = get.call(this);
              if (value)
                clean(property === 'contentWindow' ? value : value.defaultView);
              return value;
            }});
        });
      });
    } catch (e) {
      // A frame of another origin: its own injection cleans it.
    }
  }
  clean(window);
})();)JS";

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
    // The engine asks the page about another program's address only after
    // a gesture of the user; the page then refuses all but `mailto:`.
    settings->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
}

/// A page whose navigations are judged before they start, so a refused one
/// leaves the page as it is.
class FilteredPage : public QWebEnginePage {
public:
    FilteredPage(QWebEngineProfile *profile, PageContent content, const PageAccess &access,
                 std::shared_ptr<int> blocked, QObject *parent)
        : QWebEnginePage(profile, parent), m_content(content), m_access(access), m_blocked(blocked)
    {
        setUrlRequestInterceptor(new PageRequestFilter(access, content, std::move(blocked), this));
        setProperty(WebViewFactory::kPageMark, true);
        applySettings(settings());
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool) override
    {
        // The program's own load: the request filter judges it, and a
        // refusal is a failed load that the program reports.
        if (type == NavigationTypeTyped && isFilteredScheme(url.scheme()))
            return true;
        const bool userClick =
            type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
        if (isPageNavigationAllowed({url, m_content, userClick}, m_access))
            return true;
        ++*m_blocked;
        return false;
    }

private:
    PageContent m_content;
    PageAccess m_access;
    std::shared_ptr<int> m_blocked;
};

} // namespace

WebViewFactory::WebViewFactory(PageAccess access) : m_access(std::move(access))
{
    addEngineSwitches();
    m_profile = std::make_unique<QWebEngineProfile>();
    m_profile->setUrlRequestInterceptor(
        new PageRequestFilter(m_access, PageContent::Unknown, m_blocked, m_profile.get()));
    applySettings(m_profile->settings());
    QWebEngineScript script;
    script.setName(QStringLiteral("qfm-no-peer-connections"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromUtf8(kNoPeerConnections));
    m_profile->scripts()->insert(script);
}

WebViewFactory::~WebViewFactory()
{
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
    const QString scheme = url.scheme();
    const PageContent content = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                                    ? PageContent::Web
                                    : PageContent::Local;
    if (!isPageRequestAllowed({url, {}, true, content}, m_access)) {
        ++*m_blocked;
        return nullptr;
    }
    QWebEnginePage *old = view->page();
    QWebEnginePage *page = createPage(content, view);
    view->setPage(page);
    if (old && old->property(kPageMark).toBool()) {
        // Its owner hears nothing more of it; its last requests still meet
        // its own filter until it is gone.
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        old->triggerAction(QWebEnginePage::Stop);
        old->deleteLater();
    }
    return page;
}

} // namespace qfm
