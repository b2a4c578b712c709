#include "mainwin/frmMain.h"

#include "core/Twips.h"
#include "core/windows/FormTranslator.h"
#include "platform/fs/FileSys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>

namespace qfm {

frmMain::frmMain(AppState &app, std::unique_ptr<CNetConnect> net)
    : QMainWindow(nullptr), m_app(app), m_net(std::move(net))
{
    setObjectName(QStringLiteral("frmMain"));
    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("WebBrowser1"));
    m_page->setAlignment(Qt::AlignCenter);
    m_page->setWordWrap(true);
    setCentralWidget(m_page);
    m_app.MainForm = this;
}

frmMain::~frmMain()
{
    if (m_app.MainForm == this)
        m_app.MainForm = nullptr;
}

void frmMain::load(StartupStatus &status)
{
    CoreStartup core(m_app);
    core.readConfiguration();
    core.loadLanguageTexts();
    core.reportConfigurationProblems();
    buildMenus();
    core.setFolderNames();
    core.setMainShelfName(status);
    core.setAppName();
    QCoreApplication::processEvents();
    if (m_net && !m_app.settings.siteURL.isEmpty())
        m_net->KnownTestSites(QStringList{m_app.settings.siteURL});
    // The system's answer is asked once; the full check reuses the window's
    // connection object, and later steps read `IsOnline`.
    const bool systemConnected = m_net ? (m_net->Refresh(), m_net->ConnectMode() != 0) : false;
    core.checkConnection(status, systemConnected, [this] { return m_net && m_net->Connected(); });
    QCoreApplication::processEvents();
    TranslateForm(this, m_app.LangTexts);
    setWindowTitle(m_app.AppName);
    sizeFromScreen();
    m_app.PageView = QStringLiteral("slidep");
    status.showStatus(m_app.GetLangText(QStringLiteral("inmf")));
    QCoreApplication::processEvents();
    core.setShelfFilesPath();
    m_shownPage = m_app.IsOnline && !m_app.settings.siteURL.isEmpty()
                      ? m_app.settings.siteURL
                      : FileSys::join(m_app.ShelfFilesPath, QStringLiteral("blank.htm"));
    m_page->setText(m_shownPage);
}

void frmMain::buildMenus()
{
    QMenu *file = menuBar()->addMenu(m_app.GetLangText(QStringLiteral("mnuFile")));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->setProperty("qfmTranslated", true);
    QAction *exit = file->addAction(m_app.GetLangText(QStringLiteral("mnuExit")));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void frmMain::sizeFromScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
    setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                              (area.height() - size.height()) / 2),
                      size));
}

void frmMain::showWindow()
{
    show();
    raise();
    activateWindow();
}

void frmMain::refreshWindow()
{
    update();
}

QRectF frmMain::geometryTwips() const
{
    const QRect g = frameGeometry();
    return QRectF(g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                  g.height() * kTwipsPerPixel);
}

void frmMain::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void frmMain::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded) {
        m_unloaded = true;
        QCoreApplication::processEvents();
        if (const Status saved = SaveSettings(m_app); !saved)
            m_app.reporter->show(QStringLiteral("Main Form Unload: ") +
                                     m_app.LangTexts.formatLangText(QStringLiteral("cfgsave"),
                                                                    m_app.XmlConfig.path()) +
                                     QLatin1Char('\n') + saved.message(),
                                 MessageReporter::Kind::Error);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != this && window->isVisible())
                window->close();
    }
    event->accept();
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_app.cancel.mainWindowActivated();
    QMainWindow::changeEvent(event);
}

} // namespace qfm
