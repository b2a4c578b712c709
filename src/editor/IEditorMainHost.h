#pragma once

#include <QString>

namespace qfm {

class clsLab;

/// What the page editor needs of the main window. The main window's book
/// commands implement it; tests record it.
class IEditorMainHost {
public:
    virtual ~IEditorMainHost() = default;

    /// True while the main window is shown (the direct edit command leaves
    /// it shown, the dialogs hide it).
    virtual bool isMainWindowVisible() const = 0;
    /// The main window's browser pane shows a page (a file path).
    virtual void showPageInMainWindow(const QString &file) = 0;
    /// The program options command is unavailable while the editor is open.
    virtual void setProgramOptionsEnabled(bool enabled) = 0;
    /// The editor has closed on `book`: the main window refreshes the
    /// book's shelf (a new book), selects the book, shows its page and shows
    /// itself again; the book is released afterwards.
    virtual void editorClosed(clsLab &book) = 0;
};

} // namespace qfm
