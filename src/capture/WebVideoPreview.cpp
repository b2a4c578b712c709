/*
 * Wraps one web view made by the factory; each navigation asks the factory to replace that view's
 * page and loads the address in the new page.
 */
#include "capture/WebVideoPreview.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace qfm {

WebVideoPreview::WebVideoPreview(PageAccess access)
    : m_views(std::move(access)), m_view(m_views.createView())
{
}

WebVideoPreview::~WebVideoPreview() = default;

QWidget *WebVideoPreview::widget()
{
    return m_view;
}

void WebVideoPreview::navigate(const QUrl &address)
{
    if (!m_view)
        return;
    if (QWebEnginePage *page = m_views.replacePage(m_view, address))
        page->load(address);
}

} // namespace qfm
