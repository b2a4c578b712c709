#pragma once

#include "core/AppState.h"

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

namespace qfm {

/// Edits the red-eye threshold (0 to 255); OK stores it and writes the
/// configuration file, a failed write is reported and the dialog stays.
class frmGetNum : public QDialog {
    Q_OBJECT
public:
    explicit frmGetNum(AppState &app, QWidget *parent = nullptr);

private:
    void btnOK_Click();

    AppState &m_app;
    QSpinBox *CSSpin1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm
