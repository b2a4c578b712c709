/*
 * Hands folders and files of the selected shelf or of the program to outside programs, and pages
 * of the configured site to the host's browser pane. Every shelf command starts from
 * `selectedFolder`, which treats a web-address node as no folder, so commands on such a node do
 * nothing. Opening goes through `open`, which shows a language prompt when the opener fails;
 * editing goes through `editText`, which prefers the injected editor over the desktop one.
 * `openProject` chains the two paths, falling back to a site page only when opening failed and the
 * machine answers that it is online.
 */
#include "mainwin/OutsideCommands.h"

#include "core/Procedures.h"
#include "mainwin/IShelfTreeHost.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/desktop/DesktopTextEditor.h"
#include "platform/fs/FileSys.h"
#include "publish/PublishBookOnShelf.h"

#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

namespace qfm {

OutsideCommands::OutsideCommands(OutsideCommandContext context) : m_context(std::move(context)) {}

// A node whose tag is a web address gives an empty folder, which every caller reads as nothing to
// act on.
QString OutsideCommands::selectedFolder() const
{
    const QString tag = m_context.tree.selectedNode().tag();
    return isWebAddress(tag) ? QString() : tag;
}

bool OutsideCommands::open(const QString &path, const QString &promptId)
{
    // An empty path fails without any prompt, so `openProject` still goes on to its site page when
    // online.
    if (path.isEmpty())
        return false;
    AppState &app = m_context.app;
    return ShellOpenFile(path, app.LangTexts.formatLangText(promptId, path), *app.reporter,
                         m_context.opener);
}

void OutsideCommands::editText(const QString &file)
{
    if (file.isEmpty())
        return;
    AppState &app = m_context.app;
    // The injected editor wins when set; otherwise the desktop's editor is started.
    const Status started =
        m_context.textEditor ? m_context.textEditor(file) : DesktopTextEditor::open(file);
    // The warning is the "noeditor" language text formatted with the file, a blank line, then the
    // reason the start failed.
    if (!started)
        app.reporter->show(app.LangTexts.formatLangText(QStringLiteral("noeditor"), file) +
                               QStringLiteral("\n\n") + started.message(),
                           MessageReporter::Kind::Warning);
}

void OutsideCommands::editFileOfSelected(const QString &name)
{
    const QString folder = selectedFolder();
    if (!folder.isEmpty())
        editText(FileSys::join(folder, name));
}

void OutsideCommands::showSitePage(const QString &path)
{
    // With no site set, every site-page command silently does nothing; otherwise the path is
    // joined under the site root.
    const QString site = m_context.app.settings.siteURL;
    if (site.isEmpty())
        return;
    m_context.host.showPage(FileSys::join(site, path));
}

void OutsideCommands::openProject(const QString &path, const QString &promptId, const QString &page)
{
    // `online` is asked only after opening failed, and an unset `online` counts as offline, so no
    // page is shown then.
    const bool opened = open(path, promptId);
    if (!opened && m_context.online && m_context.online())
        showSitePage(page);
}

void OutsideCommands::mnuBookshelfInExplorer_Click()
{
    open(selectedFolder());
}

void OutsideCommands::mnuViewQuillFrame_Click()
{
    open(selectedFolder());
}

void OutsideCommands::mnuQFViewFolder_Click()
{
    open(m_context.app.ProgramFolder);
}

void OutsideCommands::mnuEditCSS_Click()
{
    editFileOfSelected(QStringLiteral("qframe1.css"));
}

void OutsideCommands::mnuEditCSSXML_Click()
{
    editFileOfSelected(QStringLiteral("qfstyles.xml"));
}

void OutsideCommands::mnuEditFeedback_Click()
{
    editFileOfSelected(QStringLiteral("feedback.htm"));
}

void OutsideCommands::mnuEditIndex_Click()
{
    editFileOfSelected(QStringLiteral("index.htm"));
}

void OutsideCommands::mnuEditProgramCSS_Click()
{
    editText(FileSys::join(m_context.app.ShelfFilesPath, QStringLiteral("qframe1.css")));
}

void OutsideCommands::mnuEditQFConfig_Click()
{
    editText(m_context.app.XmlConfig.path());
}

void OutsideCommands::mnuBookshelfXSLEdit_Click()
{
    const QString folder = selectedFolder();
    if (!folder.isEmpty())
        openProject(FileSys::join(folder, QStringLiteral("qfstylesheets.leo")), QStringLiteral("needleo"),
                    QStringLiteral("supplemental_programs.htm"));
}

void OutsideCommands::mnuEditProgramXSLT_Click()
{
    openProject(FileSys::join(m_context.app.ShelfFilesPath, QStringLiteral("qfstylesheets.leo")),
                QStringLiteral("needleo"), QStringLiteral("supplemental_programs.htm"));
}

QString OutsideCommands::diskSpaceMessage(const QString &folder)
{
    const QStorageInfo storage(folder);
    // An empty folder or a drive that is invalid or not ready gives an empty message, which
    // `mnuDiskSpace_Click` shows as nothing.
    if (folder.isEmpty() || !storage.isValid() || !storage.isReady())
        return {};
    // Byte counts use the system locale's grouping, e.g. 1234567 becomes "1,234,567" under an
    // English locale.
    const QLocale locale = QLocale::system();
    return QStringLiteral("This bookshelf is located on the %1 drive.\n\n"
                          "Free space on this drive: %2 bytes.\n\n"
                          "(Total number of bytes on drive: %3.)")
        .arg(storage.rootPath(), locale.toString(storage.bytesAvailable()),
             locale.toString(storage.bytesTotal()));
}

void OutsideCommands::mnuDiskSpace_Click()
{
    const QString message = diskSpaceMessage(selectedFolder());
    if (!message.isEmpty())
        m_context.app.reporter->show(message);
}

void OutsideCommands::mnuHelpContents_Click()
{
    AppState &app = m_context.app;
    const QString help = FileSys::join(app.ProgramFolder, QStringLiteral("qframes.chm"));
    // A present help file is simply opened; only when it is missing is the user asked, and the
    // download page appears only on Yes.
    if (QFileInfo(help).isFile()) {
        open(help);
        return;
    }
    if (app.reporter->askYesNo(app.GetLangText(QStringLiteral("noHelp"))))
        showSitePage(QStringLiteral("e/qfm/dlhelp.htm"));
}

QString OutsideCommands::webHelpAddress(const QString &site, const QString &lang)
{
    if (site.isEmpty())
        return {};
    // Exactly "EN" maps to folder "e" and any other code is lowercased, so "FR" gives
    // "<site>/fr/qfhelp1.5/qfframetoc.htm"; the test is case-sensitive, so "en" gives "en".
    const QString folder = lang == QLatin1String("EN") ? QStringLiteral("e") : lang.toLower();
    return FileSys::join(site, folder + QStringLiteral("/qfhelp1.5/qfframetoc.htm"));
}

void OutsideCommands::mnuWebHelp_Click()
{
    const QString address = webHelpAddress(m_context.app.settings.siteURL, m_context.app.settings.lang);
    if (address.isEmpty())
        return;
    m_context.host.showPage(address);
    yieldInCommand();
}

void OutsideCommands::mnuFeedback_Click()
{
    showSitePage(QStringLiteral("component/option,com_facileforms/Itemid,72/"));
}

void OutsideCommands::mnuHTMLHelp_Click()
{
    AppState &app = m_context.app;
    const ShelfNode shelf = m_context.tree.selectedNode();
    const QString folder = selectedFolder();
    if (folder.isEmpty())
        return;
    // The busy pointer is shown only when a main form exists, and is cleared before `openProject`
    // so its prompt or page appears without it.
    if (app.MainForm)
        app.MainForm->setBusy(true);
    (void)RebuildShelfContents(app, folder, shelf.text());
    yieldInCommand();
    if (app.MainForm)
        app.MainForm->setBusy(false);
    // The fallback page carries the language setting as a query, e.g. lang "FR" gives
    // "supplemental_programs.htm?lang=FR".
    openProject(FileSys::join(folder, QStringLiteral("qframes.hhp")), QStringLiteral("needhhelp"),
                QStringLiteral("supplemental_programs.htm?lang=") + app.settings.lang);
}

} // namespace qfm
