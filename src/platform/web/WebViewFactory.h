#pragma once

#include "platform/web/PageRequestFilter.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace qfm {

class DescriptorWatch;

/// The one maker of the program's web views and their pages. Book folders
/// and web pages come from anyone, so every page made here reaches only
/// what `access` allows (the request filter), hands no address to another
/// program except a `mailto:` link or form the user clicked, and opens no
/// connection to a place the filter did not let a page ask for (the
/// engine's connections all go through a relay that knows those places;
/// no WebTransport, no WebRTC over UDP, no shared or service workers). The
/// pages live in a private profile of this factory's own: nothing is
/// stored on disk, and one view's rules stay its own. What pages from
/// outside make the process hold is watched (`descriptorWatch`).
class WebViewFactory {
public:
    /// What the factory's views show: pages from outside (book folders,
    /// the web), which the program lets go when they make it hold too
    /// much, or the page editor's own page, which holds the author's text
    /// and is never let go.
    enum class Shows { OutsidePages, EditorPage };

    explicit WebViewFactory(PageAccess access, Shows shows = Shows::OutsidePages);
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

    /// Lets every page from outside that a view of this factory shows go:
    /// each view gets a fresh page that shows nothing, and `pagesDropped`
    /// runs. How many it let go; none for the editor's page.
    int dropPages();
    /// Runs after `dropPages` let pages go, for the owner of the views.
    void setPagesDropped(std::function<void()> dropped) { m_pagesDropped = std::move(dropped); }

    /// The program's one watch over what pages from outside make the
    /// process hold: it lets them go when that passes its ceiling, and
    /// says so through its signal.
    static DescriptorWatch &descriptorWatch();

    /// The property every page made here carries.
    static const char *const kPageMark;

private:
    QWebEnginePage *createPage(PageContent content, QWebEngineView *view);

    PageAccess m_access;
    Shows m_shows;
    std::function<void()> m_pagesDropped;
    std::shared_ptr<int> m_blocked = std::make_shared<int>(0);
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::vector<QPointer<QWebEngineView>> m_views;
};

} // namespace qfm
