#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace qfm {

struct AppState;

/// The resize dialog as the picture commands use it: asks for the new size
/// of a selected region (kind 1) or of the whole picture (kind 0). The
/// program shows `frmResize`; tests answer from a script.
class IResizeDialog {
public:
    /// What the user chose: the new width and height in pixels and the
    /// resize method code (0 or 1 plain, 2 resample, 4 bicubic).
    struct Result {
        bool confirmed = false;
        int width = 0;
        int height = 0;
        int method = 0;
    };

    virtual ~IResizeDialog() = default;

    /// Not confirmed when the user cancelled or the sizes cannot be resized.
    virtual Result ask(int kind, const QSize &picture, const QSize &region) = 0;
};

/// Shows `frmResize` modally, owned by `owner`.
class ResizeDialogRunner : public IResizeDialog {
public:
    ResizeDialogRunner(AppState &app, QWidget *owner) : m_app(app), m_owner(owner) {}
    Result ask(int kind, const QSize &picture, const QSize &region) override;

private:
    AppState &m_app;
    QPointer<QWidget> m_owner;
};

} // namespace qfm
