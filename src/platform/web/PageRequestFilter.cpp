#include "platform/web/PageRequestFilter.h"

#include "platform/fs/FileSys.h"

#include <algorithm>

namespace qfm {

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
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

bool isPageRequestAllowed(const PageRequest &request, const PageAccess &access)
{
    const QString scheme = request.url.scheme();
    if (scheme == QLatin1String("file"))
        return isLocalFileAllowed(request.url, access);
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return true;
    if (!isWebScheme(scheme) || !access.webPages)
        return false;
    // A web page loads what it likes; it cannot read local files. A local
    // page reaches no web address: what it read could leave with it.
    if (isWebScheme(request.initiator.scheme()))
        return true;
    return request.initiator.isEmpty() && request.mainFrame && request.programNavigation;
}

PageRequestFilter::PageRequestFilter(PageAccess access, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_access(std::move(access))
{
}

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    using Info = QWebEngineUrlRequestInfo;
    const Info::NavigationType navigation = info.navigationType();
    PageRequest request;
    request.url = info.requestUrl();
    request.initiator = info.initiator();
    request.mainFrame = info.resourceType() == Info::ResourceTypeMainFrame;
    // A redirect follows a request that was let through: a web shelf moved
    // to https, or to its folder's address with a slash.
    request.programNavigation = navigation == Info::NavigationTypeTyped ||
                                navigation == Info::NavigationTypeReload ||
                                navigation == Info::NavigationTypeBackForward ||
                                navigation == Info::NavigationTypeRedirect;
    if (isPageRequestAllowed(request, m_access))
        return;
    ++m_blocked;
    info.block(true);
}

} // namespace qfm
