/*
 * Moves the options dialog's values between a ProgramOptions record and the application state,
 * saving the configuration after each change. Both appliers keep the in-memory settings equal to
 * the file: when SaveSettings fails, they restore the values held before. programLanguageCodes
 * lists what the language choice may offer.
 */
#include "core/ProgramOptions.h"

#include "platform/fs/FileSys.h"

#include <limits>

namespace qfm {

ProgramOptions readProgramOptions(const AppState &app)
{
    const Settings &s = app.settings;
    ProgramOptions o;
    o.snapWait = QString::number(s.snapWait);
    o.displayTitles = s.displayTitles;
    o.showTips = s.showTips;
    o.alwaysOnTop = app.VidDisplay.AlwaysOnTop;
    o.taskBarAutoHide = app.VidDisplay.TaskBarAutoHide;
    o.noiseWords = s.noiseWords;
    o.lang = s.lang;
    o.QFMNoticeFlag = s.QFMNoticeFlag;
    o.logo = s.logo;
    o.logoURL = s.logoURL;
    o.watermark = s.watermark;
    return o;
}

Status applyProgramOptions(AppState &app, const ProgramOptions &options)
{
    bool ok = false;
    const qlonglong wait = options.snapWait.trimmed().toLongLong(&ok);
    // The trimmed text must be a whole number from 0 to the 32-bit maximum. " 12 " passes as 12,
    // while "-1" or "1.5" fails before anything is changed.
    if (!ok || wait < 0 || wait > std::numeric_limits<std::int32_t>::max())
        return Status::failure(app.LangTexts.formatLangText(QStringLiteral("badnum"), options.snapWait));
    // These snapshots are taken before any write, so a failed save can undo every field set below.
    const Settings before = app.settings;
    const bool autoHideBefore = app.VidDisplay.TaskBarAutoHide;
    const bool onTopBefore = app.VidDisplay.AlwaysOnTop;
    Settings &s = app.settings;
    s.noiseWords = options.noiseWords;
    s.lang = options.lang;
    s.logo = options.logo;
    s.logoURL = options.logoURL;
    s.snapWait = std::int32_t(wait);
    s.displayTitles = options.displayTitles;
    s.QFMNoticeFlag = options.QFMNoticeFlag;
    s.showTips = options.showTips;
    s.watermark = options.watermark;
    app.VidDisplay.TaskBarAutoHide = options.taskBarAutoHide;
    app.VidDisplay.AlwaysOnTop = options.alwaysOnTop;
    const Status saved = SaveSettings(app);
    // The settings are written again at exit: values that could not be
    // saved now must not reach the file then, after the user cancelled.
    if (!saved) {
        app.settings = before;
        app.VidDisplay.TaskBarAutoHide = autoHideBefore;
        app.VidDisplay.AlwaysOnTop = onTopBefore;
    }
    return saved;
}

QStringList programLanguageCodes(const QString &programFolder)
{
    QStringList codes{QStringLiteral("EN")};
    for (const QString &name : FileSys::subfolderNames(FileSys::join(programFolder, QStringLiteral("lang"))))
        if (name.size() == 2 && name != QLatin1String("EN"))
            codes << name;
    return codes;
}

Status applyRedeyeThreshold(AppState &app, int value)
{
    const std::int16_t before = app.settings.redeyeThreshold;
    // The value is clamped into 0..255 before it is stored: 300 becomes 255, and -5 becomes 0.
    app.settings.redeyeThreshold = std::int16_t(std::clamp(value, 0, 255));
    const Status saved = SaveSettings(app);
    if (!saved)
        app.settings.redeyeThreshold = before;
    return saved;
}

} // namespace qfm
