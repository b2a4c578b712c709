#pragma once

#include "core/AppState.h"

#include <QString>

#include <functional>

namespace qfm {

class IShelfTreeHost;
class ShelfTree;

/// What the commands that hand folders and files to the user's programs,
/// and pages of the maker's site to the browser pane, need.
struct OutsideCommandContext {
    AppState &app;
    ShelfTree &tree;
    IShelfTreeHost &host;
    /// Opens a file or folder with the program the desktop associates with
    /// it; false when nothing opened it (the desktop's opener when empty).
    std::function<bool(const QString &path)> opener;
    /// Asks afresh whether the machine is online.
    std::function<bool()> online;
    /// Opens a file in the desktop's text editor, whatever its type; the
    /// failure says why not (`DesktopTextEditor::open` when empty).
    std::function<Status(const QString &file)> textEditor;
};

/// The folder, file-editing and help commands of the main window: the
/// file manager for shelf, book and program folders; the desktop's text
/// editor for a shelf's or the program's style sheets, style list, feedback
/// and index pages and configuration file; the user's programs for template
/// and help projects; the free space of
/// a shelf's drive; the help file, web help, feedback form and a shelf's
/// help project. Folders of the tree come from the selected node.
class OutsideCommands {
public:
    explicit OutsideCommands(OutsideCommandContext context);

    // Folders in the file manager.
    void mnuBookshelfInExplorer_Click();
    void mnuViewQuillFrame_Click();
    void mnuQFViewFolder_Click();
    // Files in the text editor.
    void mnuEditCSS_Click();
    void mnuEditCSSXML_Click();
    void mnuEditFeedback_Click();
    void mnuEditIndex_Click();
    void mnuEditProgramCSS_Click();
    void mnuEditQFConfig_Click();
    // Projects in the programs the desktop associates with them.
    void mnuBookshelfXSLEdit_Click();
    void mnuEditProgramXSLT_Click();
    /// Free and total space of the drive that holds the selected shelf.
    void mnuDiskSpace_Click();

    /// The help file "qframes.chm" of the program folder; without it, offers
    /// the help download page.
    void mnuHelpContents_Click();
    void mnuWebHelp_Click();
    void mnuFeedback_Click();
    /// Rebuilds the selected shelf's table of contents and opens its help
    /// project "qframes.hhp".
    void mnuHTMLHelp_Click();

    /// The message of the disk-space command for a shelf folder; empty when
    /// its drive cannot be asked.
    static QString diskSpaceMessage(const QString &folder);
    /// The web help's address for a language setting under the site's root.
    static QString webHelpAddress(const QString &site, const QString &lang);

private:
    QString selectedFolder() const;
    /// Opens a file or folder; tells the user when nothing opened it.
    bool open(const QString &path, const QString &promptId = QStringLiteral("noprog"));
    /// Opens a file in the text editor; tells the user when none started.
    void editText(const QString &file);
    void editFileOfSelected(const QString &name);
    /// Opens a template project; offline-aware fallback to the site's page
    /// of supplemental programs.
    void openProject(const QString &path, const QString &promptId, const QString &page);
    /// Shows a page of the maker's site; nothing when no site is set.
    void showSitePage(const QString &path);

    OutsideCommandContext m_context;
};

} // namespace qfm
