#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace qfm {

/// What the pages of a web view may reach.
struct PageAccess {
    /// The folders whose files local pages may load, asked at each request
    /// (shelves come and go while the program runs). None: any local file.
    std::function<QStringList()> localFolders;
    /// Web pages (http, https) that the program itself opens, and what those
    /// pages load. Off: no request leaves the computer.
    bool webPages = false;
};

/// One request of a page, as far as the filter judges it.
struct PageRequest {
    QUrl url;
    /// The origin of the page that asked; empty when the program asked (its
    /// own navigation, reload, a step through the history or a redirect
    /// of one of those) or when the page's origin is opaque.
    QUrl initiator;
    /// The request loads the view's top page.
    bool mainFrame = false;
    /// A navigation the program starts (typed, reload, back or forward, or
    /// a server's redirect of one); a page's script or link can start none
    /// of these.
    bool programNavigation = false;
};

/// Whether a request may go ahead. Local files only inside the folders of
/// `access`; web addresses only when the program opened the page or a web
/// page asks for them, never for a local page; data, blob and about
/// addresses always; anything else (WebSocket, FTP, engine pages) never.
bool isPageRequestAllowed(const PageRequest &request, const PageAccess &access);

/// The request filter of a view's profile: refuses what
/// `isPageRequestAllowed` refuses and counts it.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    explicit PageRequestFilter(PageAccess access, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    /// Requests refused so far.
    int blockedRequests() const { return m_blocked; }

private:
    PageAccess m_access;
    int m_blocked = 0;
};

} // namespace qfm
