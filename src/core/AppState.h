#pragma once

#include "core/CancelState.h"
#include "core/clsHash.h"
#include "core/clsVidDisplay.h"
#include "core/clsXMLConfig.h"
#include "core/IMainWindow.h"
#include "core/LanguageTexts.h"
#include "core/MessageReporter.h"
#include "core/Settings.h"
#include "platform/text/SedEngine.h"

#include <QString>

#include <cstdint>

namespace qfm {

/// The program state that publishing a book reads: paths and names, the
/// settings, the bookshelves list, the language texts and the shared
/// objects. A book published on a worker thread gets a copy of it whole, so
/// a field added here reaches the workers too.
struct BookState {
    QString AppTitle;
    QString AppName;
    QString ConfigFileName;
    QString LibraryFolderName;
    QString ShelfFilesFolderName;
    QString ProgramFolder;
    QString ShelfFilesPath;
    QString MainShelfName;
    QString PageView;

    IMainWindow *MainForm = nullptr;
    MessageReporter *reporter = &silentReporter;
    /// The cancel request of the long operation that works with this copy
    /// of the state: the page generator stops a template when it is given.
    /// Null outside long operations, whose flag may still be set from an
    /// earlier one.
    const CancelState *runCancel = nullptr;

    clsHash Bookshelves;
    LanguageTexts LangTexts;
    clsHash CopyrightTexts;
    clsVidDisplay VidDisplay;
    SedEngine sed;
    Settings settings;

    bool IsOnline = false;
    bool RegenPictures = false;
    /// The pages published with this state link the book's PDF. A run that
    /// makes PDFs sets it on its own copies, never on the program's state.
    bool MakePDFs = false;
    bool OptSnapNext = false;
    bool OptTop = false;
    bool OptArea = false;
    std::int16_t NavMode = 0;
    /// Slide pages of the book last shown in the browser pane: the default
    /// print range.
    std::int16_t SlidePageCount = 0;

    /// Numbered markers share these for the run: the pointer direction of
    /// the next marker built ("u", "r", "d", "l"; empty counts as "u"), the
    /// flag that makes a rebuild turn it, the colour last chosen and the
    /// place (twips) carried across a rotation.
    QString NumArrowDir;
    bool RotateArrow = false;
    QString ArrowColor;
    int ArrowLeft = 0;
    int ArrowTop = 0;

    /// Shorthands for the language look-ups.
    QString GetLangText(const QString &id) const { return LangTexts.GetLangText(id); }
    QString GetLangParam(const QString &id) const { return LangTexts.GetLangParam(id); }

    /// The folder of the language's files: `<ProgramFolder>/lang/<lang>`.
    QString languageFolder() const;

    static SilentReporter silentReporter;
};

/// The program-wide state: what publishing reads, and what belongs to the
/// program alone (its configuration file, the cancel request of its long
/// operation). One instance lives for the whole run; windows and classes
/// get it through their constructors.
struct AppState : BookState {
    AppState() = default;
    /// The state a book published on a worker thread works with.
    explicit AppState(const BookState &book) : BookState(book) {}
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    clsXMLConfig XmlConfig;
    CancelState cancel;

    /// The settings and where they live, with the main window's geometry.
    SettingsTarget settingsTarget();
};

/// Writes the settings and the bookshelves list to the configuration file.
Status SaveSettings(AppState &app);

} // namespace qfm
