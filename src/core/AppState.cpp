/*
 * Builds the language folder path and the settings target, and saves settings by gathering them
 * into a table that the configuration writes out with the bookshelves.
 */
#include "core/AppState.h"

#include "platform/fs/FileSys.h"

namespace qfm {

SilentReporter BookState::silentReporter;

QString BookState::languageFolder() const
{
    return FileSys::join(FileSys::join(ProgramFolder, QStringLiteral("lang")), settings.lang);
}

SettingsTarget AppState::settingsTarget()
{
    // With no main window, the geometry handed on is an empty rectangle.
    return SettingsTarget{settings, VidDisplay, MainForm ? MainForm->geometryTwips() : QRectF()};
}

Status SaveSettings(AppState &app)
{
    const clsHash table = gatherSettings(app.settingsTarget());
    app.XmlConfig.SetConfig(table, app.Bookshelves);
    return app.XmlConfig.WriteConfig();
}

} // namespace qfm
