#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

namespace qfm {

class clsLab;

/// What the imaging window and the capture need of the page editor
/// (`frmTutorialEdit`). The page editor implements it; tests use
/// `FakePageEditorHost`.
class IPageEditorHost {
public:
    virtual ~IPageEditorHost() = default;

    /// The book being edited; null while no book is open.
    virtual clsLab *CurrentLab() = 0;

    /// The editor's window frame on the screen, in pixels.
    virtual QRect editorFrame() const = 0;
    /// Moves the editor's frame so that its top-left corner is `topLeft`.
    virtual void moveEditor(const QPoint &topLeft) = 0;
    virtual bool isEditorVisible() const = 0;
    virtual void showEditor() = 0;
    virtual void hideEditor() = 0;

    /// While true, a move of the editor moves the imaging window below it;
    /// the imaging window clears it while it moves the editor.
    virtual bool moveOKFlag() const = 0;
    virtual void setMoveOKFlag(bool value) = 0;

    /// The text of the picture-label field `txtPicLabel`.
    virtual QString picLabelText() const = 0;
    /// Puts a text into the title field `txtTitle`.
    virtual void setTitleText(const QString &title) = 0;
    /// Runs the copyright field's Validate step (`txtCopyright_Validate`),
    /// which stores the page fields.
    virtual void txtCopyright_Validate() = 0;
    /// Enables or disables the undo command (`mnuUndo`).
    virtual void setUndoEnabled(bool enabled) = 0;
    /// Shows the current page again (`DisplayOldPic`).
    virtual void DisplayOldPic() = 0;
};

} // namespace qfm
