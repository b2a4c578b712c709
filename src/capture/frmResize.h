#pragma once

#include "capture/ResizeChoice.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace qfm {

struct AppState;

/// The resize dialog: a new width and height for the selected region of the
/// page picture, each on a scroll bar and in a text box kept in step, the
/// proportion lock and the way the pixels are recomputed. The work is in
/// `ResizeChoice`; the window only shows it.
class frmResize : public QDialog {
    Q_OBJECT
public:
    explicit frmResize(AppState &app, QWidget *parent = nullptr);

    /// Fills the dialog for a region (`kind` 1) of `regionWidth` x
    /// `regionHeight` in a picture of `pictureWidth` x `pictureHeight`
    /// pixels, or for the whole picture (`kind` 0, the region sizes unused); `pictureAttribute` is what picks the plain resize code. Fails,
    /// with nothing to show, for a picture or region without size.
    Status InitTheForm(int kind, double pictureWidth, double pictureHeight, double regionWidth,
                       double regionHeight, int pictureAttribute);

    /// Whether OK closed the dialog, the two sizes of the scroll bars and the
    /// resize method code.
    void GetResults(bool &confirmed, int &width, int &height, int &method) const;

    const ResizeChoice &choice() const { return m_choice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void boxEdited(bool widthBox);
    void barMoved(bool widthBar);
    /// Writes the model into the bars and boxes; `keep` is a box the user is
    /// typing in, left as typed.
    void refresh(const QLineEdit *keep = nullptr);
    void okClicked();

    AppState &m_app;
    ResizeChoice m_choice;
    int m_pictureAttribute = 0;
    bool m_okFlag = false;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *Value1Box = nullptr;
    QLineEdit *Value2Box = nullptr;
    QScrollBar *Value1Bar = nullptr;
    QScrollBar *Value2Bar = nullptr;
    QRadioButton *Resize = nullptr;
    QRadioButton *Resample = nullptr;
    QRadioButton *Bicubic = nullptr;
    QCheckBox *AspectRatioBox = nullptr;
    QPushButton *OK = nullptr;
    QPushButton *Cancel = nullptr;
};

} // namespace qfm
