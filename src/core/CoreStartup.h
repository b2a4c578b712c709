#pragma once

#include "core/AppState.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qfm {

/// Where the start-up shows its status texts (the splash window).
class StartupStatus {
public:
    virtual ~StartupStatus() = default;
    virtual void showStatus(const QString &text) = 0;
    /// The language's font; no size when the language gives none that reads.
    virtual void setStatusFont(const QString &family, std::optional<int> pointSize) = 0;
};

/// The language's font size ("FSZE"), when it is a number.
std::optional<int> languageFontSize(const LanguageTexts &texts);

/// The core's steps of the main window's load step. The main window calls
/// them in this order, with its own steps in between:
/// readConfiguration, loadLanguageTexts, reportConfigurationProblems,
/// setFolderNames, setMainShelfName, setAppName, checkConnection,
/// setShelfFilesPath.
class CoreStartup {
public:
    explicit CoreStartup(AppState &app) : m_app(app) {}

    /// Reads the configuration file into the settings and the bookshelves
    /// list, or sets the defaults. An unreadable file is kept beside it as
    /// "<name>.bad" before anything can overwrite it; when that copy fails,
    /// the file is not written again in this run.
    void readConfiguration();
    /// Reads the language and copyright texts of the chosen language.
    void loadLanguageTexts();
    /// Shows, once, what was wrong with the configuration file (needs the
    /// language texts).
    void reportConfigurationProblems();
    void setFolderNames();
    /// The main shelf's display name, and the language's font for the
    /// status texts.
    void setMainShelfName(StartupStatus &status);
    /// The product name, also the main window's caption.
    void setAppName();
    /// Decides whether the machine is online: `systemConnected` is the
    /// system's connection state, `probe` the full check (which may reach the
    /// maker's site). Sets `IsOnline`.
    void checkConnection(StartupStatus &status, bool systemConnected,
                         const std::function<bool()> &probe);
    void setShelfFilesPath();

private:
    AppState &m_app;
    QStringList m_problems;
    bool m_unreadable = false;
    QString m_notKept;  // why an unreadable file could not be copied aside
};

} // namespace qfm
