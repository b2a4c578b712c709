/*
 * Builds the about dialog from a version line and two language texts, and starts a
 * system-information program on request. StartSysInfo takes a finder and a starter so that callers
 * can replace the path search and the launch. Empty ones fall back to QStandardPaths and
 * DesktopLauncher. The programs are tried in the order systemInfoPrograms gives, and the first one
 * that is both found and started ends the search.
 */
#include "core/windows/frmAbout.h"

#include "core/windows/frmSplash.h"
#include "platform/desktop/DesktopLauncher.h"

#include <QApplication>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qfm {

frmAbout::frmAbout(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(m_app.GetLangText(QStringLiteral("About")));
    setWindowIcon(QApplication::windowIcon());
    if (parent)
        setFont(parent->font());
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setTextFormat(Qt::PlainText);
    QFont plain = lblVersion->font();
    // The version line stays unbolded even when the inherited font is bold.
    plain.setBold(false);
    lblVersion->setFont(plain);
    lblVersion->setText(frmSplash::versionLine());
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setTextFormat(Qt::PlainText);
    lblDescription->setWordWrap(true);
    lblDescription->setText(m_app.GetLangText(QStringLiteral("abtnote")) + QLatin1Char('\n') +
                            m_app.GetLangText(QStringLiteral("lgnote")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblVersion);
    // The description gets the layout's extra height, so its wrapped lines have room.
    layout->addWidget(lblDescription, 1);
    resize(420, 160);
}

const QStringList &frmAbout::systemInfoPrograms()
{
    static const QStringList programs{QStringLiteral("kinfocenter"), QStringLiteral("hardinfo2"),
                                      QStringLiteral("hardinfo")};
    return programs;
}

void frmAbout::StartSysInfo(const ProgramFinder &find, const ProgramStarter &start)
{
    const ProgramFinder finder =
        find ? find : [](const QString &name) { return QStandardPaths::findExecutable(name); };
    const ProgramStarter starter =
        start ? start : [](const QString &program) { return DesktopLauncher::start(program, {}); };
    for (const QString &name : systemInfoPrograms()) {
        const QString program = finder(name);
        // A program that is found but fails to start does not end the search; the next name is
        // tried.
        if (!program.isEmpty() && starter(program))
            return;
    }
    // Reached only when no listed program was both found and started.
    m_app.reporter->show(QStringLiteral("System Information Is Unavailable At This Time"));
}

} // namespace qfm
