#pragma once

#include "core/LanguageTexts.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace qfm {

/// A modal notice that stays above all other windows.
class frmNotice : public QDialog {
    Q_OBJECT
public:
    frmNotice(const LanguageTexts &texts, const QString &text, QWidget *parent = nullptr);

private:
    QLabel *Label1 = nullptr;
    QPushButton *btnOK = nullptr;
};

} // namespace qfm
