#pragma once

#include "core/AppState.h"

#include <QDialog>
#include <QLabel>

#include <functional>

namespace qfm {

/// The about box: the program's version and a notice. It has no buttons;
/// the close box ends it.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    /// Finds a program by name on the search path; empty when none.
    using ProgramFinder = std::function<QString(const QString &name)>;
    /// Starts a program without waiting; false when it did not start.
    using ProgramStarter = std::function<bool(const QString &program)>;

    explicit frmAbout(AppState &app, QWidget *parent = nullptr);

    /// Starts the desktop's system-information program when one is
    /// installed; otherwise says that system information is unavailable.
    void StartSysInfo(const ProgramFinder &find = {}, const ProgramStarter &start = {});

    /// The system-information programs looked for, in order.
    static const QStringList &systemInfoPrograms();

private:
    AppState &m_app;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
};

} // namespace qfm
