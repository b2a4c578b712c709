#pragma once

#include "mainwin/MainLayout.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QFrame;
class QStatusBar;

namespace qfm {

class clsBrowserEvents;
class IBrowserPane;

/// The client area of the main window: the bookshelf tree, the splitter
/// that the user drags between tree and browser, the address box above the
/// browser pane and an optional status bar. The controls keep the names of
/// the window's design (`tvTreeView` is the tree the owner hands in,
/// `imgSplitter`, `picSplitter`, `WebBrowser1`, `Picture1`, `cboAddress`,
/// `frameLeft`, `Frame2`, `sbStatusBar`).
class MainPane : public QWidget {
    Q_OBJECT
public:
    /// The browser's widget is placed in this pane; `events` turns the
    /// address box into navigations and receives the loaded addresses.
    MainPane(IBrowserPane &browser, clsBrowserEvents &events, QWidget *parent = nullptr);
    ~MainPane() override;

    /// Places the bookshelf tree in the left pane.
    void setTreeView(QWidget *tree);
    QWidget *treeView() const { return m_tree; }
    QComboBox *addressBox() const { return m_address; }
    QStatusBar *statusBar() const { return m_statusBar; }

    /// Lays out every control for a splitter position in twips; nothing
    /// happens while the window is hidden or minimized.
    void SizeControls(int splitterX);
    /// The splitter's left edge in twips.
    int splitterPosition() const;
    /// Whether the splitter is being dragged.
    bool splitterMoving() const { return m_splitterMoving; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool windowShown() const;
    void splitterPressed();
    void splitterDragged(int xTwips);
    void splitterReleased();

    IBrowserPane &m_browser;
    clsBrowserEvents &m_events;
    QFrame *m_frameLeft = nullptr;
    QFrame *m_frame2 = nullptr;
    QPointer<QWidget> m_tree;
    QWidget *m_splitter = nullptr;
    QFrame *m_dragBar = nullptr;
    QWidget *m_addressBar = nullptr;
    QComboBox *m_address = nullptr;
    QStatusBar *m_statusBar = nullptr;
    int m_splitterX = MainLayout::kInitialSplitter;
    bool m_splitterMoving = false;
};

} // namespace qfm
