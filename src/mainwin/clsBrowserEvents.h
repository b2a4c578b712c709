#pragma once

#include "mainwin/IBrowserPane.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace qfm {

struct AppState;

/// What the main window does when its browser pane finishes or fails a
/// load, and how the address box becomes a navigation. No widget work: the
/// window shows `addressChanged` in its address box and hands typed
/// addresses to `navigateToAddress`.
class clsBrowserEvents : public QObject {
    Q_OBJECT
public:
    clsBrowserEvents(AppState &app, IBrowserPane &pane, QObject *parent = nullptr);

    /// The address as the address box shows it: readable (blanks instead of
    /// "%20"), yet a valid address when typed back.
    static QString displayAddress(const QUrl &url);
    /// The page address meant by a text of the address box: a web address,
    /// a "file:" address or a local path. Empty for a blank text.
    static QUrl addressFromText(const QString &text);

    /// Navigates the pane to the address box's text (chosen from its list or
    /// entered). A text that names no address, an address the pane
    /// refuses (the page shown stays), and a load of it that fails later
    /// are reported with the label "Address Click: ".
    void navigateToAddress(const QString &text);

signals:
    /// The address box is to show this address.
    void addressChanged(const QString &address);

private:
    void onLoadCompleted(const QUrl &url);
    void onLoadFailed(const QString &errorText);

    AppState &m_app;
    IBrowserPane &m_pane;
    // From the moment the address box's text is handed to the pane until
    // that load ends.
    bool m_addressTyped = false;
};

} // namespace qfm
