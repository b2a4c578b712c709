#pragma once

#include "editor/IPageEditorView.h"
#include "editor/PageEditorSession.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QLineEdit;
class QToolBar;

namespace qfm {

struct AppState;
class clsLab;
class EditorToolbar;
class GlobalHotKey;
class IEditorMainHost;
class IHtmlEditor;

/// The page editor window: the toolbar, the page fields and the HTML editor
/// page, working on one book through `PageEditorSession`. One window at a
/// time; modeless. It holds the global hot key Ctrl+F11 from its load to its
/// close.
class frmTutorialEdit : public QMainWindow, public IPageEditorView {
    Q_OBJECT
public:
    /// Makes the HTML editor the window shows (the web engine page in the
    /// program, a fake in tests).
    using EditorFactory = std::function<std::unique_ptr<IHtmlEditor>(QWidget *parent)>;

    /// `book` and `host` must outlive the window. The window deletes itself
    /// when it has closed.
    frmTutorialEdit(AppState &app, clsLab &book, IEditorMainHost &host, const EditorFactory &editor = {},
                    PageEditorSession::Publisher publish = {});
    ~frmTutorialEdit() override;

    /// The load steps, before the window is shown. A failure has been
    /// reported ("frmTutorialEdit Load: "); the window then closes itself
    /// through the event loop.
    bool load();

    PageEditorSession &session() { return *m_session; }
    EditorToolbar &toolbar() { return *m_toolbar; }
    IHtmlEditor &htmlEditor() { return *m_editor; }

    /// The close commands: Exit closes without a question; Finish publishes
    /// and closes.
    void mnuExit_Click();
    void mnuFinish_Click();

    // IPageEditorView
    void setCaption(const QString &caption) override;
    PageFields fields() const override;
    void showFields(const PageFields &fields) override;
    void showBookCopyright(const QString &text) override;
    void showGotoMenu(const QStringList &entries) override;
    void displayPicture() override;
    void hidePictureBrowser() override;
    void followInMainWindow(int page) override;
    void setBusy(bool busy) override;
    void closeWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void wireCommands();
    void grabHotKey();
    void unload();

    AppState &m_app;
    clsLab &m_book;
    IEditorMainHost &m_host;
    std::unique_ptr<IHtmlEditor> m_editor;
    EditorToolbar *m_toolbar = nullptr;
    std::unique_ptr<PageEditorSession> m_session;
    GlobalHotKey *m_hotKey = nullptr;
    QToolBar *asxToolbar1 = nullptr;
    QLineEdit *txtTitle = nullptr;
    QLineEdit *txtAuthor = nullptr;
    QLineEdit *txtAuthorEmail = nullptr;
    QLineEdit *txtPicBy = nullptr;
    QLineEdit *txtCopyright = nullptr;
    QLineEdit *txtPicLabel = nullptr;
    QLineEdit *txtKeywords = nullptr;
    QStringList m_gotoMenu;
    bool m_closingByCode = false;
    bool m_unloaded = false;
    bool m_hotKeyReported = false;
};

} // namespace qfm
