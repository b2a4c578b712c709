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

/// The program-wide state: paths and names, the settings, the bookshelves
/// list, the language texts and the shared objects. One instance lives for
/// the whole run; windows and classes get it through their constructors.
struct AppState {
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

    clsHash Bookshelves;
    LanguageTexts LangTexts;
    clsHash CopyrightTexts;
    clsXMLConfig XmlConfig;
    clsVidDisplay VidDisplay;
    SedEngine sed;
    Settings settings;
    CancelState cancel;

    bool IsOnline = false;
    bool RegenPictures = false;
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

    /// The settings and where they live, with the main window's geometry.
    SettingsTarget settingsTarget();

    static SilentReporter silentReporter;
};

/// Writes the settings and the bookshelves list to the configuration file.
Status SaveSettings(AppState &app);

} // namespace qfm
