#include "platform/web/WebViewFactory.h"

#include "platform/base/WebAddress.h"
#include "platform/web/ReachableHosts.h"
#include "platform/web/SocksRelay.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qfm {

const char *const WebViewFactory::kPageMark = "qfmFilteredPage";

namespace {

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

// The engine reads its switches once, when the first profile starts it;
// every view is made here, so they are in place before that.
void addEngineSwitches()
{
    static bool added = false;
    if (added)
        return;
    added = true;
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
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --proxy-server=socks5://127.0.0.1:" + QByteArray::number(port) +
             " --proxy-bypass-list=<-loopback>";
    // WebRTC sends UDP (STUN, TURN) without a proxy: none, as the relay
    // carries none. WebTransport sends QUIC the same way; its interface
    // goes from windows and workers alike. A shared worker's WebSocket
    // passes no request filter: there are no shared workers.
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --disable-blink-features=WebTransport,SharedWorker";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// A second line behind the relay, and the only one for a local page's
// peer connections (each binds UDP sockets in this process even where
// the switches above leave it no candidate, and the engine lets a
// renderer make hundreds): no realm of the page keeps the interfaces.
// The engine runs this in a frame's new document only after the task
// that made it, so a page's script can reach a frame's fresh realm first
// (its first empty document, or one it sent to about:blank, srcdoc or a
// javascript: address again): such a realm is cleaned as the page learns
// of it, when a frame is inserted, loads (the capture phase at the
// frame's parent document comes before any listener of the page's) or
// is asked for, and a popup as it is opened. A realm is known by its
// document, as a frame sent elsewhere keeps its window.
const char kNoPeerConnections[] = R"JS((function () {
  'use strict';
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
               'RTCIceTransport', 'WebTransport'];
  var frameTypes = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement',
                    'HTMLEmbedElement'];
  var cleaned = new WeakSet();
  // Each step on its own: a step another copy of this script took first
  // (in the frame's own realm) fails alone.
  function attempt(step) {
    try {
      step();
    } catch (e) {
    }
  }
  function cleanFrames(w) {
    for (var j = 0; j < w.length; ++j)
      clean(w[j]);
  }
  function clean(w) {
    var doc;
    try {
      doc = w && w.document;
    } catch (e) {
      return;  // Another origin: its own copy of this script cleans it.
    }
    if (!doc || cleaned.has(doc))
      return;
    cleaned.add(doc);
    attempt(function () {
      for (var i = 0; i < names.length; ++i)
        delete w[names[i]];
    });
    attempt(function () {
      doc.addEventListener('load', function () { cleanFrames(w); }, true);
      w.addEventListener('DOMNodeInserted', function () { cleanFrames(w); }, true);
    });
    attempt(function () {
      var open = w.open;
      w.open = function () {
        var opened = open.apply(this, arguments);
        clean(opened);
        return opened;
      };
    });
    frameTypes.forEach(function (type) {
      var proto = w[type] && w[type].prototype;
      if (!proto)
        return;
      ['contentWindow', 'contentDocument'].forEach(function (property) {
        attempt(function () {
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
      attempt(function () {
        var getDocument = proto.getSVGDocument;
        if (typeof getDocument !== 'function')
          return;
        proto.getSVGDocument = function () {
          var value = getDocument.apply(this, arguments);
          if (value)
            clean(value.defaultView);
          return value;
        };
      });
    });
  }
  clean(window);
})();)JS";

// Sees the user's clicks and key presses in a world of its own, which the
// page's script cannot reach: events the page makes are not trusted, and
// the page cannot change what this world's DOM functions return. It keeps
// only the last activation, for the program to take once.
//
// A key stands for a click too (Enter on a link or in a form's field,
// Space on a button), on whatever has the focus; and a page's script can
// move the focus to its own mail link, tie the field the user types in to
// its own mail form, or turn what the user focused into a send button or
// a mail link. So a click a key made (no click count) counts only on what
// the user moved the focus to themselves (the engine gives a focus change
// the user's device made its source, and one a script made none), and
// only when it was that mail link or send button then and is unchanged:
// its kind, type, form, the form's address, method and encoding, its own
// overrides of those, its address. A click of the mouse likewise counts
// only on the mail link or send button the user pressed the mouse on, as
// it was then: a page can turn what is under the pointer into its send
// button as the button goes down.
const char kMailActivations[] = R"JS((function () {
  'use strict';
  var last = null;
  var userFocus = null;
  var userPress = null;
  var pressedByPointer = false;
  function isLink(node) {
    return (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) &&
        node.hasAttribute('href');
  }
  function isSendButton(node) {
    return (node instanceof HTMLButtonElement || node instanceof HTMLInputElement) && node.form &&
        (node.type === 'submit' || node.type === 'image');
  }
  // What decides whether a key on the node sends mail, and where to. The
  // form's attributes are read through the element's own function, as a
  // field of a form can be named after any property of the form.
  var getAttribute = Element.prototype.getAttribute;
  function attributes(element, names) {
    return names.map(function (name) { return getAttribute.call(element, name); });
  }
  function state(node) {
    var form = node.form || null;
    return [node.tagName, document.baseURI, form].concat(
        attributes(node, ['href', 'type', 'form', 'formaction', 'formmethod', 'formenctype']),
        form ? attributes(form, ['action', 'method', 'enctype']) : []);
  }
  function unchanged(before, now) {
    return before.length === now.length && before.every(function (value, i) {
      return value === now[i];
    });
  }
  window.addEventListener('focusin', function (event) {
    if (!event.isTrusted)
      return;
    var node = event.composedPath()[0];
    userFocus = event.sourceCapabilities && node instanceof HTMLElement &&
        (isLink(node) || isSendButton(node)) ? {node: node, state: state(node)} : null;
  }, true);
  function target(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (!(node instanceof HTMLElement))
        continue;
      if (isLink(node))
        return node.protocol === 'mailto:' ? {node: node, kind: 'link', address: node.href} : null;
      if (isSendButton(node)) {
        var address = node.hasAttribute('formaction') ? node.formAction : node.form.action;
        return /^mailto:/i.test(address) ? {node: node, kind: 'form', address: address} : null;
      }
    }
    return null;
  }
  function focusedByUser(node) {
    return userFocus !== null && node === userFocus.node && node.matches(':focus') &&
        unchanged(userFocus.state, state(node));
  }
  // The link or send button on the path of a press, mail or not, as it is.
  function pressed(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (node instanceof HTMLElement && (isLink(node) || isSendButton(node)))
        return {node: node, state: state(node)};
    }
    return null;
  }
  // A press of the main button comes as pointerdown, then mousedown: the
  // first one is noted, before any listener of the page hears of it.
  window.addEventListener('pointerdown', function (event) {
    if (!event.isTrusted)
      return;
    userPress = pressed(event);
    pressedByPointer = true;
  }, true);
  window.addEventListener('mousedown', function (event) {
    if (!event.isTrusted)
      return;
    if (!pressedByPointer)
      userPress = pressed(event);
    pressedByPointer = false;
  }, true);
  function pressedByUser(node) {
    return userPress !== null && node === userPress.node && unchanged(userPress.state, state(node));
  }
  window.addEventListener('click', function (event) {
    if (!event.isTrusted)
      return;
    var found = target(event);
    var byUser = found !== null &&
        (event.detail > 0 ? pressedByUser(found.node) : focusedByUser(found.node));
    last = byUser ? {kind: found.kind, address: found.address} : null;
  }, true);
  window.addEventListener('keydown', function (event) {
    if (event.isTrusted)
      last = null;
  }, true);
  window.qfmTakeActivation = function () {
    var taken = last;
    last = null;
    return taken;
  };
})();)JS";

// The world of the program's own scripts in a page.
constexpr quint32 kGuardWorld = QWebEngineScript::ApplicationWorld;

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
                      kGuardWorld, [url, blocked = m_blocked](const QVariant &taken) {
                          if (opensMail(url, mailActivation(taken)))
                              QDesktopServices::openUrl(url);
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

WebViewFactory::WebViewFactory(PageAccess access) : m_access(std::move(access))
{
    addEngineSwitches();
    m_profile = std::make_unique<QWebEngineProfile>();
    // Each page's own filter adds the places its document asks for.
    m_profile->setUrlRequestInterceptor(
        new PageRequestFilter(m_access, PageContent::Unknown, m_blocked, {}, m_profile.get()));
    applySettings(m_profile->settings());
    QWebEngineScript script;
    script.setName(QStringLiteral("qfm-no-peer-connections"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromUtf8(kNoPeerConnections));
    m_profile->scripts()->insert(script);
    QWebEngineScript mail;
    mail.setName(QStringLiteral("qfm-mail-activations"));
    mail.setInjectionPoint(QWebEngineScript::DocumentCreation);
    mail.setWorldId(kGuardWorld);
    mail.setRunsOnSubFrames(false);
    mail.setSourceCode(QString::fromUtf8(kMailActivations));
    m_profile->scripts()->insert(mail);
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
    const PageContent content =
        isWebAddress(url.toString()) ? PageContent::Web : PageContent::Local;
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
        if (auto *filtered = dynamic_cast<FilteredPage *>(old))
            filtered->leave();
        old->triggerAction(QWebEnginePage::Stop);
        old->deleteLater();
    }
    return page;
}

} // namespace qfm
