#include "core/clsVidDisplay.h"

#include "core/DisplayModeRecord.h"
#include "core/LanguageTexts.h"
#include "core/PictureSize.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"

#include <QFile>
#include <QFileInfo>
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
    QString error;
    const QSize size = readPictureSize(fileName, error);
    if (!size.isValid()) {
        reporter.show(QStringLiteral("Lead error: ") + error + QLatin1Char(' ') + fileName,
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
// The colour depth a capture mode is asked for in.
constexpr int kCaptureDepth = 16;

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

void clsVidDisplay::Class_Initialize(IDisplayModes *display, const QString &recordPath)
{
    m_display = display;
    m_modes = display ? display->modes() : std::vector<DisplayMode>();
    m_recordPath = recordPath;
    InInitialState = true;
}

void clsVidDisplay::removeRecord() const
{
    if (!m_recordPath.isEmpty())
        QFile::remove(m_recordPath);
}

Status clsVidDisplay::RestoreRecordedMode()
{
    if (m_recordPath.isEmpty() || !QFileInfo::exists(m_recordPath))
        return Status::success();
    DisplayMode now;
    // Without a display to read (a start without X) the record waits for a
    // start that can put the screen back.
    if (!readMode(now))
        return Status::success();
    QByteArray text;
    const Status read = FileSys::readFile(m_recordPath, text);
    const std::optional<DisplayModeRecord> record =
        read ? parseDisplayModeRecord(text) : std::nullopt;
    removeRecord();
    // Only a screen still in the capture mode is the earlier run's doing;
    // any other size was chosen since, and stays.
    if (!record || now.width != record->capture.width || now.height != record->capture.height)
        return Status::success();
    const DisplayMode &back = record->returnTo;
    const auto failed = [&](const QString &why) {
        return Status::failure(
            QStringLiteral("The screen was left at %1 x %2 when the program last ended and "
                           "could not be put back to %3 x %4: %5")
                .arg(now.width)
                .arg(now.height)
                .arg(back.width)
                .arg(back.height)
                .arg(why));
    };
    const DisplayMode *mode = findMode(back.width, back.height, back.refresh);
    if (!mode)
        return failed(QStringLiteral("the screen does not offer that mode."));
    if (QString error; !m_display->setMode(*mode, error))
        return failed(error);
    return Status::success();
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
    // The depth of the target is the screen's own (X11 keeps it): a screen
    // already at the capture size and rate needs no switch.
    m_targetMode = modeText(size.width(), size.height(), mode.depth) + QLatin1Char('x') +
                   QString::number(mode.refresh);
    if (DefaultRes == m_targetMode)
        return;
    // The capture takes the capture size from here on, whether or not the
    // screen could be switched to it.
    OKToShoot = true;
    InInitialState = false;
    // Kept before the switch: a run ended between the switch and the write
    // would leave the screen in the capture mode with nothing to mend it.
    // Only the first switch writes it: a second one would record the capture
    // mode as the one to go back to.
    const bool recorded =
        !m_switched && !m_recordPath.isEmpty() &&
        writeDisplayModeRecord(m_recordPath,
                               {mode, {size.width(), size.height(), mode.depth, mode.refresh}});
    // Capture modes are asked for at 16 bits per pixel; X11 keeps the
    // screen's own depth, so the depth decides no match.
    if (SetDisplayMode(size.width(), size.height(), kCaptureDepth, mode.refresh, reporter))
        m_switched = true;
    else if (recorded)
        removeRecord();
}

void clsVidDisplay::ChangeToDefault(MessageReporter &reporter)
{
    // Nothing to put back when no switch was made (it failed, or the
    // screen already ran the capture mode).
    if (DefaultRes != m_targetMode && m_switched) {
        const QStringList parts = DefaultRes.split(QLatin1Char('x'));
        const auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
        // A way back that failed keeps the record: the next start tries again.
        if (SetDisplayMode(part(0), part(1), part(2), part(3), reporter))
            removeRecord();
    }
    m_switched = false;
    InInitialState = true;
    yieldInCommand();
}

bool clsVidDisplay::SetDisplayMode(int width, int height, int bits, int frequency,
                                   MessageReporter &reporter)
{
    if (const DisplayMode *mode = findMode(width, height, frequency)) {
        QString error;
        if (m_display && m_display->setMode(*mode, error))
            return true;
        reporter.show(QStringLiteral("Error changing resolution!"), MessageReporter::Kind::Error);
        return false;
    }
    reporter.show(QStringLiteral("Could not change resolution to %1x%2, %3bits!")
                      .arg(width)
                      .arg(height)
                      .arg(bits),
                  MessageReporter::Kind::Error);
    return false;
}

const DisplayMode *clsVidDisplay::findMode(int width, int height, int frequency) const
{
    // The refresh rate asked for first, then 75, 70 and 60 Hz; the colour
    // depth cannot change on X11 and is not compared.
    for (const int rate : {frequency, 75, 70, 60}) {
        for (const DisplayMode &mode : m_modes) {
            if (mode.width == width && mode.height == height && mode.refresh == rate)
                return &mode;
        }
    }
    return nullptr;
}

} // namespace qfm
