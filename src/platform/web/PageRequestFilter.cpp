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
        return request.page != PageContent::Web && isLocalFileAllowed(request.url, access);
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return true;
    if (!isWebScheme(scheme) || !access.webPages)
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
    const QString scheme = navigation.url.scheme();
    if (scheme == QLatin1String("mailto"))
        return navigation.userClick;
    if (scheme != QLatin1String("file") && scheme != QLatin1String("data") &&
        scheme != QLatin1String("blob") && scheme != QLatin1String("about") && !isWebScheme(scheme))
        return false;
    return isPageRequestAllowed({navigation.url, {}, true, navigation.page}, access);
}

PageRequestFilter::PageRequestFilter(PageAccess access, PageContent content,
                                     std::shared_ptr<int> blocked, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_access(std::move(access)), m_content(content),
      m_blocked(std::move(blocked))
{
}

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    PageRequest request;
    request.url = info.requestUrl();
    request.initiator = info.initiator();
    request.mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    request.page = m_content;
    if (isPageRequestAllowed(request, m_access))
        return;
    if (m_blocked)
        ++*m_blocked;
    info.block(true);
}

} // namespace qfm
