#pragma once

#include "core/AppState.h"
#include "mainwin/IPrintProgress.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace qfm {

/// A plain progress window for printing: status text, progress bar and
/// Cancel, kept above other windows. Cancel and the close box set the
/// cancel flag.
class PlainPrintProgress : public QDialog, public IPrintProgress {
    Q_OBJECT
public:
    explicit PlainPrintProgress(AppState &app, QWidget *parent = nullptr);

    void showWindow() override;
    void setStatus(const QString &text) override;
    void setBarVisible(bool visible) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void unload() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppState &m_app;
    bool m_unloading = false;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Command1 = nullptr;
};

} // namespace qfm
