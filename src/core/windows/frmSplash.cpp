/*
 * Splash windows: a frameless splash-screen widget with a title, a version line, a legal notice
 * and a status label that start-up code writes through the StartupStatus interface. The four
 * subclasses differ only in object name and version text. The object name also picks out the
 * widget in the style sheet's background rule.
 */
#include "core/windows/frmSplash.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace qfm {

frmSplash::frmSplash(const QString &objectName, const QString &versionText)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(objectName);
    // Not deleted on close: a key press closes the window while the load
    // step still writes its status into it. Its owner deletes it.
    setWindowTitle(QStringLiteral("Starting Quillframe Maker"));
    // %1 becomes the object name, so the background rule matches this widget alone and not its
    // child labels.
    setStyleSheet(QStringLiteral(
        "QWidget#%1 { background-color: #1f3a5f; }"
        "QLabel { color: #f4f1ea; }"
        "QLabel#lblTitle { font-size: 22pt; font-weight: bold; }"
        "QLabel#lblLoading { color: #c9d6e8; }")
                      .arg(objectName));

    auto *title = new QLabel(QStringLiteral("Quillframe Maker"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    Label2 = new QLabel(
        QStringLiteral("Copyright \u00a9 2026 the Quillframe Maker developers. All rights reserved."),
        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    lblVersion = new QLabel(versionText, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblLoading = new QLabel(this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 20);
    layout->addWidget(title);
    layout->addWidget(lblVersion);
    // The stretch pushes the notice and the status line to the bottom.
    layout->addStretch(1);
    layout->addWidget(Label2);
    layout->addWidget(lblLoading);
    setFixedSize(480, 260);
}

QString frmSplash::versionLine()
{
    // For example, numbers 2, 0 and 5 give "Version 2.0.5".
    return QStringLiteral("Version %1.%2.%3")
        .arg(QFM_VERSION_MAJOR)
        .arg(QFM_VERSION_MINOR)
        .arg(QFM_VERSION_PATCH);
}

void frmSplash::showStatus(const QString &text)
{
    lblLoading->setText(text);
    // repaint() paints at once; update() would wait for the event loop, which start-up code may
    // not reach between status lines.
    lblLoading->repaint();
}

void frmSplash::setStatusFont(const QString &family, std::optional<int> pointSize)
{
    QFont font = lblLoading->font();
    font.setFamily(family);
    // An empty optional keeps the label's point size; the family is always replaced.
    if (pointSize)
        font.setPointSize(*pointSize);
    lblLoading->setFont(font);
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    // The key is consumed, and its only effect is to close the window.
    event->accept();
    close();
}

frmSplash1::frmSplash1() : frmSplash(QStringLiteral("frmSplash1"), versionLine()) {}

// Only this variant's version line ends in " BETA".
frmSplash2::frmSplash2() : frmSplash(QStringLiteral("frmSplash2"), versionLine() + QStringLiteral(" BETA")) {}

frmSplash3::frmSplash3() : frmSplash(QStringLiteral("frmSplash3"), versionLine()) {}

frmSplashPhoto::frmSplashPhoto() : frmSplash(QStringLiteral("frmSplashPhoto"), versionLine()) {}

} // namespace qfm
