#include "platform/web/PageRequestFilter.h"

#include "platform/fs/FileSys.h"
#include "platform/web/ReachableHosts.h"

#include <algorithm>

namespace qfm {

namespace {

enum class SchemeKind { None, LocalFile, Web, PageMade };

// The one list of what a page may use.
SchemeKind schemeKind(const QString &scheme)
{
    static const struct {
        QLatin1StringView name;
        SchemeKind kind;
    } schemes[] = {
        {QLatin1StringView("file"), SchemeKind::LocalFile},
        {QLatin1StringView("http"), SchemeKind::Web},
        {QLatin1StringView("https"), SchemeKind::Web},
        {QLatin1StringView("data"), SchemeKind::PageMade},
        {QLatin1StringView("blob"), SchemeKind::PageMade},
        {QLatin1StringView("about"), SchemeKind::PageMade},
    };
    for (const auto &known : schemes) {
        if (scheme == known.name)
            return known.kind;
    }
    return SchemeKind::None;
}

bool isWebScheme(const QString &scheme)
{
    return schemeKind(scheme) == SchemeKind::Web;
}

bool isLocalFileAllowed(const QUrl &url, const PageAccess &access)
{
    if (!access.localFolders)
        return true;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return false;
    // Canonical forms on both sides: a link or ".." inside a shelf that
    // leads out of it is outside.
    const QStringList folders = access.localFolders();
    return std::any_of(folders.begin(), folders.end(), [&path](const QString &folder) {
        return !folder.isEmpty() && FileSys::isStrictlyInside(path, folder);
    });
}

} // namespace

bool isPageScheme(const QString &scheme)
{
    return schemeKind(scheme) != SchemeKind::None;
}

bool isPageRequestAllowed(const PageRequest &request, const PageAccess &access)
{
    if (request.serviceWorker)
        return false;
    switch (schemeKind(request.url.scheme())) {
    case SchemeKind::None:
        return false;
    case SchemeKind::LocalFile:
        return request.page != PageContent::Web && isLocalFileAllowed(request.url, access);
    case SchemeKind::PageMade:
        return true;
    case SchemeKind::Web:
        break;
    }
    if (!access.webPages)
        return false;
    // A local page reaches no web address: what it read could leave with
    // it. A web page loads what it likes.
    if (request.page == PageContent::Local)
        return false;
    if (isWebScheme(request.initiator.scheme()))
        return true;
    // The program's own navigation, its redirect or a step through the
    // page's history: the page's content decides (a fresh page holds only
    // what the program opened in it and where that led).
    return request.initiator.isEmpty() && request.mainFrame;
}

bool isPageNavigationAllowed(const PageNavigation &navigation, const PageAccess &access)
{
    return isPageRequestAllowed({navigation.url, {}, true, navigation.page}, access);
}

bool opensMail(const QUrl &navigation, const MailActivation &activation)
{
    const auto isMail = [](const QUrl &url) {
        return url.isValid() &&
               url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    };
    if (!isMail(navigation) || !isMail(activation.address))
        return false;
    switch (activation.kind) {
    case MailActivation::Kind::None:
        return false;
    case MailActivation::Kind::Link:
        return navigation == activation.address;
    case MailActivation::Kind::Form:
        // The form adds its fields as the query; the address is its own.
        return navigation.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) ==
               activation.address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    }
    return false;
}

PageRequestFilter::PageRequestFilter(PageAccess access, PageContent content,
                                     std::shared_ptr<int> blocked,
                                     std::shared_ptr<ReachableHosts> reachable, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_access(std::move(access)), m_content(content),
      m_blocked(std::move(blocked)), m_reachable(std::move(reachable))
{
    if (m_reachable)
        m_asker = m_reachable->newAsker();
}

PageRequestFilter::~PageRequestFilter()
{
    leavePage();
}

void PageRequestFilter::startDocument()
{
    leavePage();
    if (m_reachable)
        m_asker = m_reachable->newAsker();
}

void PageRequestFilter::leavePage()
{
    if (m_reachable && m_asker)
        m_reachable->leave(*m_asker);
    m_asker.reset();
}

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    PageRequest request;
    request.url = info.requestUrl();
    request.initiator = info.initiator();
    request.mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    request.page = m_content;
    request.serviceWorker =
        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker;
    if (isPageRequestAllowed(request, m_access)) {
        if (m_reachable && m_asker)
            m_reachable->add(request.url, *m_asker);
        return;
    }
    if (m_blocked)
        ++*m_blocked;
    info.block(true);
}

} // namespace qfm
