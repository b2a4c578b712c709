#pragma once

#include <QString>

namespace qfm {

/// The seven page fields of the page editor, in the window's order.
struct PageFields {
    QString title;
    QString author;
    QString authorEmail;
    QString picBy;
    QString copyright;
    QString picLabel;
    QString keywords;
};

/// What the page editor's commands need of the editor window and of the
/// main window beside it. The window implements it; tests record it.
class IPageEditorView {
public:
    virtual ~IPageEditorView() = default;

    /// The window title.
    virtual void setCaption(const QString &caption) = 0;
    /// The page fields as typed.
    virtual PageFields fields() const = 0;
    /// Shows the page fields.
    virtual void showFields(const PageFields &fields) = 0;
    /// The page copyright field shows the book's copyright and cannot be
    /// typed in.
    virtual void showBookCopyright(const QString &text) = 0;
    /// The go-to menu entries ("Slide n: title").
    virtual void showGotoMenu(const QStringList &entries) = 0;
    /// Shows the current page's picture or video in the imaging window.
    virtual void displayPicture() = 0;
    /// Hides the imaging window's video browser.
    virtual void hidePictureBrowser() = 0;
    /// The main window's browser pane shows the generated slide page of
    /// page `page` when the main window is visible and the display mode was
    /// not switched for capturing.
    virtual void followInMainWindow(int page) = 0;
    /// Hourglass pointer on or off.
    virtual void setBusy(bool busy) = 0;
    /// Closes the editor window through the event loop (never inside the
    /// command that asks).
    virtual void closeWindow() = 0;
};

} // namespace qfm
