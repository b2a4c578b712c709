#pragma once

#include "core/AppState.h"
#include "core/TipBook.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>

namespace qfm {

/// The tip of the day. Closing it stores the "show tips at start" choice in
/// the `showTips` setting. Tips are shown as HTML without scripts.
class frmTip : public QDialog {
    Q_OBJECT
public:
    explicit frmTip(AppState &app, QWidget *parent = nullptr);

    /// Shows the next tip (the first after the last).
    void ShowNextTip();

    const TipBook &tips() const { return m_tips; }
    TipBook &tips() { return m_tips; }

private:
    void storeChoice();

    AppState &m_app;
    TipBook m_tips;
    QTextBrowser *WebBrowser1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

/// Shows the tip window modally when the `showTips` setting is on.
void ShowTipsAtStart(AppState &app, QWidget *parent = nullptr);

} // namespace qfm
