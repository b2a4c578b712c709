#pragma once

#include "capture/IPageEditorHost.h"

#include <QStringList>

#include <functional>

namespace qfm {

/// A page editor for tests of the imaging window and the capture: plain
/// members for its state; records the steps it is asked to run.
class FakePageEditorHost : public IPageEditorHost {
public:
    clsLab *CurrentLab() override { return book; }
    QRect editorFrame() const override { return frame; }
    void moveEditor(const QPoint &topLeft) override;
    bool isEditorVisible() const override { return visible; }
    void showEditor() override { visible = true; }
    void hideEditor() override { visible = false; }
    bool moveOKFlag() const override { return moveOK; }
    void setMoveOKFlag(bool value) override { moveOK = value; }
    QString picLabelText() const override { return picLabel; }
    void setTitleText(const QString &text) override { title = text; }
    void txtCopyright_Validate() override { calls.append(QStringLiteral("txtCopyright_Validate")); }
    void setUndoEnabled(bool enabled) override { undoEnabled = enabled; }
    void DisplayOldPic() override
    {
        calls.append(QStringLiteral("DisplayOldPic"));
        if (display)
            display();
    }

    clsLab *book = nullptr;
    QRect frame{100, 100, 560, 400};
    bool visible = true;
    bool moveOK = true;
    QString picLabel;
    QString title;
    bool undoEnabled = false;
    /// Editor moves asked for, in order.
    QList<QPoint> moves;
    /// Steps run, in order.
    QStringList calls;
    /// The page display `DisplayOldPic` runs, when a test wires one in.
    std::function<void()> display;
};

} // namespace qfm
