#include "core/clsVidDisplay.h"

#include "core/LanguageTexts.h"
#include "platform/base/CommandWait.h"

#include <QImageReader>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace qfm {

float clsVidDisplay::compression()
{
    m_compression = std::clamp(m_compression, 2.0f, 255.0f);
    return m_compression;
}

bool clsVidDisplay::GetImageHeightAndWidth(const QString &fileName, std::int16_t &height,
                                           std::int16_t &width, MessageReporter &reporter) const
{
    QImageReader reader(fileName);
    const QSize size = reader.size();
    if (!size.isValid()) {
        reporter.show(QStringLiteral("Lead error: ") + reader.errorString() + QLatin1Char(' ') +
                          fileName,
                      MessageReporter::Kind::Error);
        return false;
    }
    constexpr int limit = std::numeric_limits<std::int16_t>::max();
    height = std::int16_t(std::min(size.height(), limit));
    width = std::int16_t(std::min(size.width(), limit));
    if ((lowRes == QLatin1String("no change") || lowRes == QLatin1String("800")) &&
        maxImageSize == QLatin1String("800")) {
        height = 600;
        width = 800;
    }
    return true;
}

QString clsVidDisplay::GetImageDate(const QString &) const
{
    return {};
}

namespace {

const QLatin1String kNoChange("no change");

QString modeText(int width, int height, int depth)
{
    return QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth);
}

// The capture size of a `lowRes` choice: 800 x 600 for "800", else 640 x 480.
QSize captureSize(const QString &lowRes)
{
    return lowRes == QLatin1String("800") ? QSize(800, 600) : QSize(640, 480);
}

} // namespace

void clsVidDisplay::Class_Initialize(IDisplayModes *display)
{
    m_display = display;
    m_modes = display ? display->modes() : std::vector<DisplayMode>();
    InInitialState = true;
}

bool clsVidDisplay::readMode(DisplayMode &mode) const
{
    return m_display && m_display->current(mode);
}

bool clsVidDisplay::Check(int, MessageReporter &reporter, const LanguageTexts &texts)
{
    if (lowRes == kNoChange)
        return true;
    const QSize size = captureSize(lowRes);
    const QString sizeText = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    if (!reporter.askOkCancel(texts.formatLangText(QStringLiteral("3124"), sizeText)))
        return false;
    if (m_displayRead)
        return true;
    m_displayRead = true;
    DisplayMode mode;
    if (!readMode(mode)) {
        reporter.show(texts.GetLangText(QStringLiteral("3125")));
        return false;
    }
    DefaultRes = modeText(mode.width, mode.height, mode.depth);
    return true;
}

void clsVidDisplay::ChangeToLow(int FLAGS, MessageReporter &reporter, const LanguageTexts &texts)
{
    if (lowRes == kNoChange)
        return;
    DisplayMode mode;
    if (!readMode(mode)) {
        reporter.show(texts.GetLangText(QStringLiteral("3025")));
        return;
    }
    DefaultRes = modeText(mode.width, mode.height, mode.depth) + QLatin1Char('x') +
                 QString::number(mode.refresh);
    if (FLAGS != 0)
        return;
    const QSize size = captureSize(lowRes);
    pixelHeight = std::int16_t(size.height());
    pixelWidth = std::int16_t(size.width());
    // The depth of the target is the screen's own: X11 keeps it.
    m_targetMode = modeText(size.width(), size.height(), mode.depth) + QLatin1Char('x') +
                   QString::number(mode.refresh);
    if (DefaultRes == m_targetMode)
        return;
    if (SetDisplayMode(size.width(), size.height(), mode.depth, mode.refresh, reporter)) {
        OKToShoot = true;
        InInitialState = false;
    }
}

void clsVidDisplay::ChangeToDefault(MessageReporter &reporter)
{
    if (DefaultRes != m_targetMode && !InInitialState) {
        const QStringList parts = DefaultRes.split(QLatin1Char('x'));
        const auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
        SetDisplayMode(part(0), part(1), part(2), part(3), reporter);
    }
    InInitialState = true;
    yieldInCommand();
}

bool clsVidDisplay::SetDisplayMode(int width, int height, int bits, int frequency,
                                   MessageReporter &reporter)
{
    // The refresh rate asked for first, then 75, 70 and 60 Hz; the colour
    // depth cannot change on X11 and is not compared.
    for (const int rate : {frequency, 75, 70, 60}) {
        for (const DisplayMode &mode : m_modes) {
            if (mode.width != width || mode.height != height || mode.refresh != rate)
                continue;
            QString error;
            if (m_display && m_display->setMode(mode, error))
                return true;
            reporter.show(QStringLiteral("Error changing resolution!"),
                          MessageReporter::Kind::Error);
            return false;
        }
    }
    reporter.show(QStringLiteral("Could not change resolution to %1x%2, %3bits!")
                      .arg(width)
                      .arg(height)
                      .arg(bits),
                  MessageReporter::Kind::Error);
    return false;
}

} // namespace qfm
