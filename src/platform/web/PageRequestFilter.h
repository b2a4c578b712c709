#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>
#include <memory>
#include <optional>

namespace qfm {

class ReachableHosts;

/// What the pages of a web view may reach.
struct PageAccess {
    /// The folders whose files local pages may load, asked at each request
    /// (shelves come and go while the program runs). None: any local file.
    std::function<QStringList()> localFolders;
    /// Web pages (http, https) that the program itself opens, and what those
    /// pages load. Off: no request leaves the computer.
    bool webPages = false;
};

/// What the program opened in a page. A page object shows one kind only:
/// the program makes a fresh page for each of its navigations, so a local
/// page's script can never step (through the history or otherwise) into a
/// web address, and nothing of its state reaches a web page.
enum class PageContent {
    /// Not known: a request that may belong to no page (a worker).
    Unknown,
    /// Files of the local disk.
    Local,
    /// A web page the program opened.
    Web,
};

/// The schemes of the addresses a page may load or go to: local files,
/// web addresses and what a page makes itself (data, blob, about). The
/// filter judges these; no page request of another scheme goes ahead.
bool isPageScheme(const QString &scheme);

/// One request of a page, as far as the filter judges it.
struct PageRequest {
    QUrl url;
    /// The origin of the page that asked; empty when the program asked (its
    /// own navigation, a reload, a step through the history or a redirect
    /// of one of those) or when the page's origin is opaque.
    QUrl initiator;
    /// The request loads the view's top page.
    bool mainFrame = false;
    /// What the program opened in the page that asks.
    PageContent page = PageContent::Unknown;
    /// The script of a service worker: the engine sends such a worker's
    /// WebSockets past every filter, so none may start.
    bool serviceWorker = false;
};

/// Whether a request may go ahead. Local files only inside the folders of
/// `access` and never for a web page; web addresses only for a web page the
/// program opened (its top page, and what a web page asks for), never for a
/// local page; data, blob and about addresses always; anything else
/// (WebSocket, FTP, engine pages, a service worker) never.
bool isPageRequestAllowed(const PageRequest &request, const PageAccess &access);

/// One navigation a page asks for (a link, a form, a script, a step
/// through its history).
struct PageNavigation {
    QUrl url;
    /// What the program opened in the page.
    PageContent page = PageContent::Local;
};

/// Whether a page may go to an address. What `isPageRequestAllowed` would
/// refuse is refused before it starts, so the page stays as it is; an
/// address of any other scheme is handed to no other program (a `mailto:`
/// address goes to the mail program only through `opensMail`).
bool isPageNavigationAllowed(const PageNavigation &navigation, const PageAccess &access);

/// The user's last click or key press in a page, as a guard that the
/// page's own script cannot reach saw it: a click (or the key that stands
/// for one, where the user moved the focus themselves) on a `mailto:` link
/// or on the send button of a form whose address is a `mailto:` one.
/// Anything else the user did leaves `None`.
struct MailActivation {
    enum class Kind { None, Link, Form };
    Kind kind = Kind::None;
    /// The link's address, or the form's.
    QUrl address;
};

/// Whether a page's navigation to a `mailto:` address is the one the
/// user's last activation started, and so goes to the mail program: the
/// clicked link's address exactly, or the sent form's address with the
/// text the form adds. A timer or a handler of the page that goes to a
/// mail address after a click elsewhere, or to another address than the
/// one clicked, opens nothing.
bool opensMail(const QUrl &navigation, const MailActivation &activation);

/// A request filter: refuses what `isPageRequestAllowed` refuses for pages
/// of `content` and counts it in `blocked`; the places of the web requests
/// it lets through go into `reachable`, the only places the engine's relay
/// connects to, for as long as the page shows the document that asked. A
/// view's profile has one (content unknown: it also sees requests of no
/// page), which adds no place (none: `reachable` null), and each page one
/// of its own.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    PageRequestFilter(PageAccess access, PageContent content, std::shared_ptr<int> blocked,
                      std::shared_ptr<ReachableHosts> reachable, QObject *parent = nullptr);
    /// Leaves the page.
    ~PageRequestFilter() override;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    /// The page goes to another document: the places the one before asked
    /// for count no more.
    void startDocument();
    /// The user left the page: its places count no more, and it adds none.
    void leavePage();

private:
    PageAccess m_access;
    PageContent m_content;
    std::shared_ptr<int> m_blocked;
    std::shared_ptr<ReachableHosts> m_reachable;
    std::optional<quint64> m_asker;
};

} // namespace qfm
