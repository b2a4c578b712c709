#include "capture/WebVideoPreview.h"

#include <QWebEngineView>

namespace qfm {

// The dialog takes the view as its child and deletes it with itself.
WebVideoPreview::WebVideoPreview() : m_view(new QWebEngineView) {}

WebVideoPreview::~WebVideoPreview() = default;

QWidget *WebVideoPreview::widget()
{
    return m_view;
}

void WebVideoPreview::navigate(const QUrl &address)
{
    m_view->stop();
    m_view->load(address);
}

} // namespace qfm
