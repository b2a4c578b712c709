#pragma once

#include "core/AppState.h"
#include "core/ProgramOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

namespace qfm {

/// The program options dialog: capture wait, tree titles, tips, capture
/// window options, noise words, language, picture texts and the credit
/// line. OK stores them in the settings and writes the configuration file;
/// a failed write is reported and the dialog stays open.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(AppState &app, QWidget *parent = nullptr);

    /// The values the controls show.
    ProgramOptions values() const;

private:
    void cmdOK_Click();
    void Combo1_Changed();
    void selectNextTab(int step);

    AppState &m_app;
    bool m_loaded = false;
    QTabWidget *tbsOptions = nullptr;
    QLineEdit *txtSnapWait = nullptr;
    QCheckBox *chkAlias = nullptr;
    QCheckBox *chkShowTips = nullptr;
    QCheckBox *chkFloat = nullptr;
    QCheckBox *chkAutoHide = nullptr;
    QLineEdit *Text4 = nullptr;
    QComboBox *Combo1 = nullptr;
    QWidget *picOptions = nullptr;
    QCheckBox *chkQFMNoticeFlag = nullptr;
    QLineEdit *txtLogo = nullptr;
    QLineEdit *txtLogoURL = nullptr;
    QLineEdit *txtWatermark = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};

} // namespace qfm
