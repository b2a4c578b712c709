/*
 * Carries out the core's start-up steps on the shared application state; the main window calls
 * them one by one in the order its header gives. While it reads the configuration, it keeps what
 * went wrong in its own fields: invalid values, an unreadable file, and a copy that could not be
 * kept. The report step shows those findings once the language texts are loaded, then clears them.
 * The remaining steps fill in names, paths and the online flag from the language texts and the
 * program folder.
 */
#include "core/CoreStartup.h"

#include "core/ProgramFolder.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"


namespace qfm {

std::optional<int> languageFontSize(const LanguageTexts &texts)
{
    bool ok = false;
    // A "FSZE" text of " 12 " gives 12; an empty, non-numeric, zero or negative text gives no
    // size.
    const int size = texts.GetLangText(QStringLiteral("FSZE")).trimmed().toInt(&ok);
    if (!ok || size <= 0)
        return std::nullopt;
    return size;
}

void CoreStartup::readConfiguration()
{
    // The file name is set before the path is built from it, so the path does not depend on
    // setFolderNames, which runs later.
    m_app.ConfigFileName = QStringLiteral("qfconfig.xml");
    const QString path = configFilePath(m_app.ProgramFolder, m_app.ConfigFileName);
    m_app.XmlConfig.setPath(path);

    clsHash fileSettings;
    SettingsTarget target = m_app.settingsTarget();
    switch (m_app.XmlConfig.ReadConfig(fileSettings, m_app.Bookshelves, &m_problems)) {
    case clsXMLConfig::ReadResult::Read: {
        QStringList invalid;
        // Values the file holds that do not apply are reported along with the other problems.
        applySettings(fileSettings, target, &invalid);
        m_problems += invalid;
        break;
    }
    case clsXMLConfig::ReadResult::Unreadable: {
        // Keep the user's file (and its bookshelves list) before the next
        // save replaces it with the defaults.
        const QString bad = path + QStringLiteral(".bad");
        if (const Status kept = FileSys::copyFile(path, bad, true); !kept) {
            // The file stays the only copy: nothing may save over it.
            m_notKept = kept.message();
            m_app.XmlConfig.holdFile(
                QStringLiteral("The settings file %1 could not be read at start and no copy of it "
                               "could be kept, so it is left as it is.")
                    .arg(path));
        }
        // Set whether or not the copy was made; the report step tells the two cases apart by
        // m_notKept.
        m_unreadable = true;
        applyDefaultSettings(target);
        break;
    }
    case clsXMLConfig::ReadResult::Missing:
        applyDefaultSettings(target);
        break;
    }
}

void CoreStartup::loadLanguageTexts()
{
    const QString folder = m_app.languageFolder();
    m_app.LangTexts.load(FileSys::join(folder, QStringLiteral("program.xml")));
    LanguageTexts copyrights;
    if (copyrights.load(FileSys::join(folder, QStringLiteral("copyrights.xml"))))
        m_app.CopyrightTexts = copyrights.table();
}

void CoreStartup::reportConfigurationProblems()
{
    const QString file = m_app.XmlConfig.path();
    // An unreadable file that was copied aside gets "cfgbad"; one that could not be copied gets
    // "cfgkeep" followed by the copy's error.
    if (m_unreadable && m_notKept.isEmpty())
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("cfgbad"), file),
                             MessageReporter::Kind::Warning);
    else if (m_unreadable)
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("cfgkeep"), file) +
                                 QLatin1Char('\n') + m_notKept,
                             MessageReporter::Kind::Warning);
    if (!m_problems.isEmpty())
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("cfgval"), file) +
                                 QStringLiteral("\n") + m_problems.join(QLatin1Char('\n')),
                             MessageReporter::Kind::Warning);
    // Clearing the findings makes a second call show nothing.
    m_problems.clear();
    m_unreadable = false;
    m_notKept.clear();
}

void CoreStartup::setFolderNames()
{
    m_app.ConfigFileName = QStringLiteral("qfconfig.xml");
    m_app.LibraryFolderName = QStringLiteral("qframes");
    m_app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
}

void CoreStartup::setMainShelfName(StartupStatus &status)
{
    m_app.MainShelfName = m_app.GetLangText(QStringLiteral("mnbk"));
    status.setStatusFont(m_app.GetLangText(QStringLiteral("FONT")), languageFontSize(m_app.LangTexts));
}

void CoreStartup::setAppName()
{
    m_app.AppName = m_app.GetLangText(QStringLiteral("appn"));
    setFolderNames();
    if (m_app.MainForm)
        m_app.MainForm->setCaption(m_app.AppName);
}

void CoreStartup::checkConnection(StartupStatus &status, bool systemConnected,
                                  const std::function<bool()> &probe)
{
    status.showStatus(m_app.GetLangText(QStringLiteral("uphf")));
    if (systemConnected)
        status.showStatus(m_app.GetLangText(QStringLiteral("3009")));
    // Without a probe the system's state decides; with one, the probe's answer alone sets
    // IsOnline, even against the system's state.
    m_app.IsOnline = probe ? probe() : systemConnected;
}

void CoreStartup::setShelfFilesPath()
{
    m_app.ShelfFilesPath = FileSys::join(m_app.ProgramFolder, m_app.ShelfFilesFolderName);
}

} // namespace qfm
