#pragma once

#include "capture/IVideoPreview.h"
#include "platform/web/WebViewFactory.h"

#include <QPointer>

class QWebEngineView;

namespace qfm {

/// The preview over a web engine view: the page a book folder's video page
/// (`tmp.htm`) or a provider's player, each reaching what `access` allows.
class WebVideoPreview : public IVideoPreview {
public:
    explicit WebVideoPreview(PageAccess access);
    ~WebVideoPreview() override;
    QWidget *widget() override;
    void navigate(const QUrl &address) override;

private:
    WebViewFactory m_views;
    // Owned by whoever placed it; deleted with the factory if still there.
    QPointer<QWebEngineView> m_view;
};

} // namespace qfm
