#pragma once

#include "core/clsHash.h"
#include "core/clsVidDisplay.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace qfm {

/// The program's user settings, one member per setting of the
/// configuration file (the capture settings live in `clsVidDisplay`).
struct Settings {
    QString noiseWords;
    QString password;  // kept in memory only; the file holds a digest
    QString lang;
    QString logo;
    QString logoURL;
    bool QFMNoticeFlag = false;
    QString watermark;
    std::int16_t maxWidth = 0;
    std::int16_t maxHeight = 0;
    std::int16_t thumbnailHeight = 0;
    std::int16_t maxHRWidth = 0;
    std::int16_t introDuration = 0;
    std::int16_t picDuration = 0;
    std::int16_t fadeDuration = 0;
    bool useWipe = false;
    std::int16_t redeyeThreshold = 0;
    QString redeyeColor;
    bool showTips = false;
    bool displayTitles = false;
    std::int32_t snapWait = 0;
    /// Root address of the maker's web site: the connection probe and the
    /// start page. Empty (the default): no probe and no start page; the
    /// system's network state tells whether the program is online.
    QString siteURL;
};

/// Everything a setting can live in.
struct SettingsTarget {
    Settings &settings;
    clsVidDisplay &vidDisplay;
    /// The main window's position and size in twips (only written).
    QRectF mainWindowTwips;
};

/// One row of the settings table.
struct SettingSpec {
    enum class Type { Text, Truth, Int16, Int32, Twips };

    QString key;
    Type type;
    bool written;   // saved by SaveSettings
    bool readBack;  // taken from the file at start
    QString noFileDefault;
    QString absentDefault;
    std::function<QString(const SettingsTarget &)> get;
    std::function<void(SettingsTarget &, const QString &)> set;  // value already checked
};

/// The settings in the order in which they are written.
const std::vector<SettingSpec> &settingsTable();

/// The maker's web site that the credit line of generated pages links to
/// when no site is set.
QString defaultSiteURL();

/// Converts a value read from the file to its setting's type. False when it
/// does not convert (a non-number, a number out of range, a truth value other
/// than True/False or a number).
bool isValidSettingValue(SettingSpec::Type type, const QString &value);

/// Copies the settings read from the file into their places. A key that is
/// absent takes its "absent" default; a value that does not convert takes
/// that default too and is described in `problems`. Then validates.
void applySettings(const clsHash &file, SettingsTarget &target, QStringList *problems = nullptr);

/// Sets the values used when there is no readable file, then validates.
void applyDefaultSettings(SettingsTarget &target);

/// `maxWidth` and `maxHeight` outside 100..10000 become 640 and 480; an empty
/// `lang`, or one that is not a plain folder name, becomes "EN".
void validateSettings(Settings &settings);

/// The table that is saved: every written setting, in order, with its value
/// at this moment. The password is saved as a salted digest.
clsHash gatherSettings(const SettingsTarget &target);

} // namespace qfm
