/*
 * Defines the table of configuration settings and the routines that read and write through it.
 * Each SettingSpec row holds a key, a value type, a default for a missing file and one for a
 * missing key, and flags for whether it is written and read back. Its get and set functions
 * convert between file text and a member of Settings, clsVidDisplay or the main window rectangle.
 * applySettings and applyDefaultSettings feed rows into a SettingsTarget and then run
 * validateSettings; gatherSettings collects the written rows into a clsHash.
 */
#include "core/Settings.h"

#include "core/PasswordDigest.h"
#include "platform/fs/FileSys.h"

#include <limits>

namespace qfm {

namespace {

using Type = SettingSpec::Type;

QString truthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// "True" and "False" are accepted in any case and with surrounding spaces. Any other text counts
// as true when it reads as a nonzero number, so "1" is true and "0" or "abc" false.
bool toTruth(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return t.toDouble() != 0.0;
}

// A row whose value lives in a member of `Settings`.
template <typename T>
SettingSpec row(const char *key, Type type, T Settings::*member, QString noFile = {},
                QString absent = {}, bool written = true, bool readBack = true)
{
    SettingSpec spec;
    spec.key = QString::fromLatin1(key);
    spec.type = type;
    spec.written = written;
    spec.readBack = readBack;
    spec.noFileDefault = std::move(noFile);
    spec.absentDefault = std::move(absent);
    // The getter is chosen at compile time from the member's type: bool gives "True" or "False",
    // QString passes through, and numbers go through QString::number.
    spec.get = [member](const SettingsTarget &t) -> QString {
        const T &v = t.settings.*member;
        if constexpr (std::is_same_v<T, bool>)
            return truthText(v);
        else if constexpr (std::is_same_v<T, QString>)
            return v;
        else
            return QString::number(v);
    };
    spec.set = [member](SettingsTarget &t, const QString &text) {
        T &v = t.settings.*member;
        if constexpr (std::is_same_v<T, bool>)
            v = toTruth(text);
        else if constexpr (std::is_same_v<T, QString>)
            v = text;
        else
            v = T(text.trimmed().toLongLong());
    };
    return spec;
}

SettingSpec vidRow(const char *key, Type type, std::function<QString(const clsVidDisplay &)> get,
                   std::function<void(clsVidDisplay &, const QString &)> set, QString noFile,
                   QString absent)
{
    SettingSpec spec;
    spec.key = QString::fromLatin1(key);
    spec.type = type;
    spec.written = true;
    spec.readBack = true;
    spec.noFileDefault = std::move(noFile);
    spec.absentDefault = std::move(absent);
    spec.get = [get](const SettingsTarget &t) { return get(t.vidDisplay); };
    spec.set = [set](SettingsTarget &t, const QString &v) { set(t.vidDisplay, v); };
    return spec;
}

SettingSpec windowRow(const char *key, qreal (QRectF::*edge)() const)
{
    SettingSpec spec;
    spec.key = QString::fromLatin1(key);
    spec.type = Type::Twips;
    spec.written = true;
    spec.readBack = false;
    // Writes one edge of the main window rectangle. set does nothing and readBack is false, so
    // these four keys are written but never applied from the file here.
    spec.get = [edge](const SettingsTarget &t) { return QString::number((t.mainWindowTwips.*edge)()); };
    spec.set = [](SettingsTarget &, const QString &) {};
    return spec;
}

std::vector<SettingSpec> buildTable()
{
    const QString no = QStringLiteral("False");
    const QString yes = QStringLiteral("True");
    const QString zero = QStringLiteral("0");
    std::vector<SettingSpec> t;
    t.push_back(windowRow("MainLeft", &QRectF::left));
    t.push_back(windowRow("MainTop", &QRectF::top));
    t.push_back(windowRow("MainWidth", &QRectF::width));
    t.push_back(windowRow("MainHeight", &QRectF::height));
    t.push_back(vidRow(
        "taskbarAutoHide", Type::Truth, [](const clsVidDisplay &v) { return truthText(v.TaskBarAutoHide); },
        [](clsVidDisplay &v, const QString &s) { v.TaskBarAutoHide = toTruth(s); }, no, no));
    t.push_back(vidRow(
        "LowRes", Type::Text, [](const clsVidDisplay &v) { return v.lowRes; },
        [](clsVidDisplay &v, const QString &s) { v.lowRes = s; }, {}, {}));
    t.push_back(vidRow(
        "MaxImageSize", Type::Text, [](const clsVidDisplay &v) { return v.maxImageSize; },
        [](clsVidDisplay &v, const QString &s) { v.maxImageSize = s; }, {}, {}));
    t.push_back(vidRow(
        "captureAlwaysOnTop", Type::Truth, [](const clsVidDisplay &v) { return truthText(v.AlwaysOnTop); },
        [](clsVidDisplay &v, const QString &s) { v.AlwaysOnTop = toTruth(s); }, yes, no));
    t.push_back(row("noiseWords", Type::Text, &Settings::noiseWords));
    SettingSpec password = row("password", Type::Text, &Settings::password, {}, {}, true, false);
    // Each save writes a fresh digest with a new random salt, so the stored text changes even for
    // an unchanged password. readBack is false, so the file's digest never lands in
    // Settings::password.
    password.get = [](const SettingsTarget &t) { return PasswordDigest::make(t.settings.password); };
    t.push_back(password);
    t.push_back(row("lang", Type::Text, &Settings::lang, QStringLiteral("EN"), QStringLiteral("EN")));
    t.push_back(row("logo", Type::Text, &Settings::logo));
    t.push_back(row("logoURL", Type::Text, &Settings::logoURL));
    t.push_back(row("QFMNoticeFlag", Type::Truth, &Settings::QFMNoticeFlag, no, no));
    t.push_back(row("watermark", Type::Text, &Settings::watermark));
    t.push_back(row("maxWidth", Type::Int16, &Settings::maxWidth, QStringLiteral("640"), QStringLiteral("640")));
    t.push_back(row("maxHeight", Type::Int16, &Settings::maxHeight, QStringLiteral("480"), QStringLiteral("480")));
    t.push_back(row("useWipe", Type::Truth, &Settings::useWipe, no, no));
    t.push_back(row("introDuration", Type::Int16, &Settings::introDuration, zero, zero));
    t.push_back(row("picDuration", Type::Int16, &Settings::picDuration, zero, zero));
    t.push_back(row("fadeDuration", Type::Int16, &Settings::fadeDuration, zero, zero));
    t.push_back(row("redeyeThreshold", Type::Int16, &Settings::redeyeThreshold, zero, zero));
    t.push_back(row("redeyeColor", Type::Text, &Settings::redeyeColor));
    t.push_back(row("showTips", Type::Truth, &Settings::showTips, yes, no));
    t.push_back(row("displayTitles", Type::Truth, &Settings::displayTitles, no, no));
    t.push_back(row("snapWait", Type::Int32, &Settings::snapWait, zero, zero));
    // No probe site by default: the system's network state then tells
    // whether the program is online.
    t.push_back(row("siteURL", Type::Text, &Settings::siteURL));
    // written is false: these two keys are read from the file but never put out by gatherSettings.
    t.push_back(row("thumbnailHeight", Type::Int16, &Settings::thumbnailHeight, zero, zero, false));
    t.push_back(row("maxHRWidth", Type::Int16, &Settings::maxHRWidth, zero, zero, false));
    return t;
}

} // namespace

const std::vector<SettingSpec> &settingsTable()
{
    // Built once on first use; a function-local static is initialised only once, even when several
    // threads make the first call together.
    static const std::vector<SettingSpec> table = buildTable();
    return table;
}

QString defaultSiteURL()
{
    return QStringLiteral("https://quillframe.example/");
}

bool isValidSettingValue(SettingSpec::Type type, const QString &value)
{
    const QString t = value.trimmed();
    bool ok = false;
    switch (type) {
    case Type::Text:
        return true;
    case Type::Truth:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return true;
        // A Truth value other than True or False is valid when it parses as a number, which
        // matches how toTruth reads it.
        t.toDouble(&ok);
        return ok;
    case Type::Int16: {
        const qlonglong n = t.toLongLong(&ok);
        return ok && n >= std::numeric_limits<std::int16_t>::min() &&
               n <= std::numeric_limits<std::int16_t>::max();
    }
    case Type::Int32: {
        const qlonglong n = t.toLongLong(&ok);
        return ok && n >= std::numeric_limits<std::int32_t>::min() &&
               n <= std::numeric_limits<std::int32_t>::max();
    }
    case Type::Twips:
        t.toDouble(&ok);
        return ok;
    }
    return false;
}

void applySettings(const clsHash &file, SettingsTarget &target, QStringList *problems)
{
    for (const SettingSpec &spec : settingsTable()) {
        if (!spec.readBack)
            continue;
        // A missing key takes absentDefault. A present but invalid value is reported as key =
        // "value" and is also replaced by absentDefault, so one bad entry does not stop the rest
        // from loading.
        QString value = file.value(spec.key, spec.absentDefault);
        if (!isValidSettingValue(spec.type, value)) {
            if (problems)
                problems->append(QStringLiteral("%1 = \"%2\"").arg(spec.key, value));
            value = spec.absentDefault;
        }
        spec.set(target, value);
    }
    validateSettings(target.settings);
}

void applyDefaultSettings(SettingsTarget &target)
{
    for (const SettingSpec &spec : settingsTable())
        if (spec.readBack)
            spec.set(target, spec.noFileDefault);
    validateSettings(target.settings);
}

void validateSettings(Settings &settings)
{
    // Out-of-range sizes are reset, not clamped: a maxWidth of 50 or 20000 becomes 640.
    if (settings.maxWidth < 100 || settings.maxWidth > 10000)
        settings.maxWidth = 640;
    if (settings.maxHeight < 100 || settings.maxHeight > 10000)
        settings.maxHeight = 480;
    // The language code names a folder under "lang": one plain name.
    if (!FileSys::isSafeComponent(settings.lang))
        settings.lang = QStringLiteral("EN");
}

clsHash gatherSettings(const SettingsTarget &target)
{
    clsHash table;
    for (const SettingSpec &spec : settingsTable())
        if (spec.written)
            table.Add(spec.key, spec.get(target));
    return table;
}

} // namespace qfm
