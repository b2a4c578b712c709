#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QPageLayout;
class QPrinter;
class QWidget;

namespace qfm {

class CancelState;

/// The browser pane of the main window: shows generated pages, the start
/// page and the blank page. The program uses a web engine view; tests use
/// `FakeBrowserPane`.
///
/// Every navigation ends in exactly one of `loadCompleted`, `loadFailed`
/// or `loadStopped` (a newer navigation or `stop` ends the older one as
/// stopped). Waits for a page go through `waitForLoad`.
class IBrowserPane : public QObject {
    Q_OBJECT
public:
    /// How a wait for a page ended.
    enum class Wait { Loaded, Failed, Stopped, TimedOut, Cancelled };

    explicit IBrowserPane(QObject *parent = nullptr);
    ~IBrowserPane() override;

    /// The widget that shows the pages (object name "WebBrowser1"); the
    /// main window places it.
    virtual QWidget *widget() = 0;

    /// Starts loading a page; returns at once. An address the pane may not
    /// show ends in `loadFailed` before this returns, and the page shown
    /// stays.
    virtual void navigate(const QUrl &url) = 0;
    /// Stops the page that is loading.
    virtual void stop() = 0;
    /// Loads the page shown again (after its files were regenerated).
    virtual void reload() = 0;
    /// The address of the page shown, or of the page being loaded.
    virtual QUrl address() const = 0;
    /// The title of the page shown.
    virtual QString title() const = 0;
    /// True from `navigate` or `reload` until the load ends.
    virtual bool busy() const = 0;
    /// Prints the page shown on `printer` without a dialog; `printFinished`
    /// follows. The printer must live until then.
    virtual void print(QPrinter *printer) = 0;
    /// Writes the page shown to a PDF file with its text kept as text;
    /// `printFinished` follows.
    virtual void printToPdf(const QString &filePath, const QPageLayout &layout) = 0;

    /// The address of a file path or a web address ("http://",
    /// "https://"): how the program names the pages it shows.
    static QUrl pageAddress(const QString &fileOrAddress);

    /// Navigates to a file path or web address.
    void navigateTo(const QString &fileOrAddress) { navigate(pageAddress(fileOrAddress)); }

    /// Waits, processing events, until the load in progress ends, at most
    /// `timeoutMs` milliseconds; a set cancel flag ends the wait early. When
    /// nothing is loading it answers how the last load ended.
    Wait waitForLoad(int timeoutMs, const CancelState *cancel = nullptr);

    /// Prints the page shown (`print`) and waits for `printFinished`, at
    /// most `timeoutMs` milliseconds. True when the page was printed.
    bool printAndWait(QPrinter *printer, int timeoutMs);
    /// The same for `printToPdf`.
    bool printToPdfAndWait(const QString &filePath, const QPageLayout &layout, int timeoutMs);

signals:
    /// A page finished loading; `url` is its address.
    void loadCompleted(const QUrl &url);
    /// A page could not be loaded. No error page of the engine is shown.
    void loadFailed(const QUrl &url, int errorCode, const QString &errorText);
    /// A load ended early: `stop`, or a newer navigation took its place.
    void loadStopped(const QUrl &url);
    void titleChanged(const QString &title);
    void printFinished(bool success);

private:
    Wait m_lastLoad = Wait::Loaded;
};

} // namespace qfm
