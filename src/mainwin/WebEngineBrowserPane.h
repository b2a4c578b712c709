#pragma once

#include "mainwin/IBrowserPane.h"
#include "platform/web/WebViewFactory.h"

#include <QPointer>
#include <QWebEngineView>

class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace qfm {

struct AppState;

/// The browser pane of the program: a web engine view named "WebBrowser1".
/// Its pages reach what `PageAccess` allows and nothing else (book folders
/// arrive from zips and shared folders, and their pages' scripts run when a
/// book is selected), and a failed load shows no error page of the engine.
/// Each navigation of the program gets a fresh page, and a navigation a
/// page asks for and may not make leaves that page as it is.
class WebEngineBrowserPane : public IBrowserPane {
    Q_OBJECT
public:
    /// The view is created with `viewParent`; the main window may place it
    /// elsewhere. It is deleted with this object when it still exists.
    explicit WebEngineBrowserPane(PageAccess access, QWidget *viewParent = nullptr,
                                  QObject *parent = nullptr);
    ~WebEngineBrowserPane() override;

    /// What the program's panes reach: local files inside the configured
    /// bookshelves and the program folder, and the web pages the program
    /// opens (web bookshelves, the start page, web help).
    static PageAccess programPageAccess(const AppState &app);

    QWidget *widget() override;
    void navigate(const QUrl &url) override;
    void stop() override;
    void reload() override;
    QUrl address() const override;
    QString title() const override;
    bool busy() const override;
    void print(QPrinter *printer) override;
    void printToPdf(const QString &filePath, const QPageLayout &layout) override;

    QWebEngineView *view() const { return m_view; }
    /// Requests of its pages that the pane refused.
    int blockedRequests() const;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    QWebEnginePage *freshPage(const QUrl &url);

    // A profile of its own, so that the request filter applies to this
    // pane only; it outlives the view's pages.
    WebViewFactory m_views;
    QPointer<QWebEngineView> m_view;
    // Loads the engine reported started and not yet ended; a navigation
    // counts as busy from the call until its start arrives.
    int m_loadsUnderWay = 0;
    bool m_requested = false;
    QUrl m_requestedUrl;
};

} // namespace qfm
