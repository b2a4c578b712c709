#pragma once

#include "core/CoreStartup.h"

#include <QLabel>
#include <QWidget>

namespace qfm {

/// A splash window: legal notice, version line and start-up status. Any key
/// closes (hides) it; it stays usable as the start-up status until its owner
/// deletes it.
class frmSplash : public QWidget, public StartupStatus {
    Q_OBJECT
public:
    void showStatus(const QString &text) override;
    void setStatusFont(const QString &family, std::optional<int> pointSize) override;

    /// "Version " and the major, minor and revision numbers.
    static QString versionLine();

protected:
    frmSplash(const QString &objectName, const QString &versionText);
    void keyPressEvent(QKeyEvent *event) override;

    QLabel *Label2 = nullptr;
    QLabel *lblLoading = nullptr;
    QLabel *lblVersion = nullptr;
};

/// The splash window shown while the program starts.
class frmSplash1 : public frmSplash {
    Q_OBJECT
public:
    frmSplash1();
};

/// Splash variants that the start procedure only closes; none is shown.
class frmSplash2 : public frmSplash {
    Q_OBJECT
public:
    frmSplash2();
};

class frmSplash3 : public frmSplash {
    Q_OBJECT
public:
    frmSplash3();
};

class frmSplashPhoto : public frmSplash {
    Q_OBJECT
public:
    frmSplashPhoto();
};

} // namespace qfm
