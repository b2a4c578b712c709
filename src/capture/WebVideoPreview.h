#pragma once

#include "capture/IVideoPreview.h"

class QWebEngineView;

namespace qfm {

/// The preview over a web engine view.
class WebVideoPreview : public IVideoPreview {
public:
    WebVideoPreview();
    ~WebVideoPreview() override;
    QWidget *widget() override;
    void navigate(const QUrl &address) override;

private:
    QWebEngineView *m_view;
};

} // namespace qfm
