#pragma once

#include "core/AppState.h"
#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

namespace qfm {

/// The values the program options dialog edits, as its controls show them.
struct ProgramOptions {
    QString snapWait; // the capture wait as its decimal text
    bool displayTitles = false;
    bool showTips = false;
    bool alwaysOnTop = false;
    bool taskBarAutoHide = false;
    QString noiseWords;
    QString lang;
    bool QFMNoticeFlag = false;
    QString logo;
    QString logoURL;
    QString watermark;

    bool operator==(const ProgramOptions &other) const = default;
};

/// The options as they are in the program-wide settings now.
ProgramOptions readProgramOptions(const AppState &app);

/// Stores the options in the settings and the capture settings, then writes
/// the configuration file. A capture wait that is not a whole number of the
/// setting's range changes nothing and fails; a failed save puts the old
/// values back and fails with the writer's message.
Status applyProgramOptions(AppState &app, const ProgramOptions &options);

/// The language codes the options dialog offers: "EN" first, then every
/// folder under `<programFolder>/lang` whose name is exactly two characters
/// and not "EN", sorted by name ignoring case.
QStringList programLanguageCodes(const QString &programFolder);

/// Stores the red-eye threshold and writes the configuration file; a failed
/// save puts the old threshold back.
Status applyRedeyeThreshold(AppState &app, int value);

} // namespace qfm
