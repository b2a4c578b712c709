#pragma once

#include "mainwin/IBrowserPane.h"

#include <QPointer>
#include <QWebEngineView>

class QWebEngineLoadingInfo;
class QWebEngineSettings;

namespace qfm {

/// The browser pane of the program: a web engine view named "WebBrowser1".
/// Local pages cannot reach remote addresses, and a failed load shows no
/// error page of the engine.
class WebEngineBrowserPane : public IBrowserPane {
    Q_OBJECT
public:
    /// The view is created with `viewParent`; the main window may place it
    /// elsewhere. It is deleted with this object when it still exists.
    explicit WebEngineBrowserPane(QWidget *viewParent = nullptr, QObject *parent = nullptr);
    ~WebEngineBrowserPane() override;

    /// The settings every view of the program that shows generated pages
    /// takes.
    static void applyPageSettings(QWebEngineSettings *settings);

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

private:
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void loadDeferred();

    QPointer<QWebEngineView> m_view;
    // Loads the engine reported started and not yet ended; a navigation
    // counts as busy from the call until its start arrives.
    int m_loadsUnderWay = 0;
    bool m_requested = false;
    QUrl m_requestedUrl;
    // The requested page waits for the end of the load it stopped.
    bool m_deferred = false;
};

} // namespace qfm
