#pragma once

#include "editor/IHtmlEditor.h"
#include "platform/web/WebViewFactory.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

class QWebEngineView;

namespace qfm {

/// The editor page in a web engine view. The page is a local file of the
/// program folder's editor folder; it may load the local files `access`
/// allows (the program folder, the book's shelf) and nothing else (no
/// network request leaves the view).
class WebEngineHtmlEditor : public IHtmlEditor {
public:
    /// `page` is the editor page (`<ProgramFolder>/editor/minimal.htm`).
    WebEngineHtmlEditor(const QString &page, PageAccess access, QWidget *parent = nullptr);
    ~WebEngineHtmlEditor() override;

    QWidget *widget() override;
    bool load(const PageOptions &options, int timeoutMs = kLoadTimeoutMs) override;
    bool isReady() const override { return m_ready; }
    bool setHtml(const QString &html) override;
    std::optional<QString> getHtml() override;
    bool hasOpenDialog() override;
    void setHeight(int pixels) override;
    void focusText() override;

    /// Runs `expression` in the page and waits for its value at most
    /// `timeoutMs`; nothing when the page did not answer in time or the
    /// expression threw.
    std::optional<QVariant> evaluate(const QString &expression, int timeoutMs = kCallTimeoutMs);

    /// Requests the view refused.
    int blockedRequests() const;

private:
    QUrl m_page;
    WebViewFactory m_views;
    QPointer<QWebEngineView> m_view;
    bool m_ready = false;
};

} // namespace qfm
