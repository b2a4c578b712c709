#pragma once

#include "platform/web/PageRequestFilter.h"

#include <QPointer>
#include <QUrl>

#include <memory>
#include <vector>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace qfm {

/// The one maker of the program's web views and their pages. Book folders
/// and web pages come from anyone, so every page made here reaches only
/// what `access` allows (the request filter), hands no address to another
/// program except a `mailto:` link or form the user clicked, and opens no
/// connection to a place the filter did not let a page ask for (the
/// engine's connections all go through a relay that knows those places;
/// no WebTransport, no WebRTC over UDP, no shared or service workers). The
/// pages live in a private profile of this factory's own: nothing is
/// stored on disk, and one view's rules stay its own.
class WebViewFactory {
public:
    explicit WebViewFactory(PageAccess access);
    /// Deletes the views it made that still exist (with their pages), then
    /// the profile they use.
    ~WebViewFactory();
    WebViewFactory(const WebViewFactory &) = delete;
    WebViewFactory &operator=(const WebViewFactory &) = delete;

    /// A view that shows nothing yet.
    QWebEngineView *createView(QWidget *parent = nullptr);

    /// Puts into `view` a fresh page for `url` and lets the page it held
    /// go: nothing of the earlier page (its history, its window name, its
    /// script) lives on. The page takes `url`'s kind (web or local) for
    /// good. The caller connects what it needs and loads `url` into it.
    /// Nothing when the filter refuses `url`: the view keeps its page.
    QWebEnginePage *replacePage(QWebEngineView *view, const QUrl &url);

    /// Requests and navigations the pages of this factory were refused.
    int blockedRequests() const { return *m_blocked; }

    /// The property every page made here carries.
    static const char *const kPageMark;

private:
    QWebEnginePage *createPage(PageContent content, QWebEngineView *view);

    PageAccess m_access;
    std::shared_ptr<int> m_blocked = std::make_shared<int>(0);
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::vector<QPointer<QWebEngineView>> m_views;
};

} // namespace qfm
