#pragma once

#include "core/MessageReporter.h"
#include "platform/base/Status.h"
#include "platform/display/DisplayModes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace qfm {

class LanguageTexts;

/// Capture and picture settings shared by the whole program: the capture
/// resolution choice, picture size limits, thumbnail width and JPEG quality,
/// the display modes of the screen and the switch to a capture mode and
/// back. The screen capture and the picture files that use these settings
/// are the capture service's (capture module).
class clsVidDisplay {
public:
    QString lowRes;        // "no change", "640" or "800"
    QString maxImageSize;
    bool TaskBarAutoHide = false;
    bool AlwaysOnTop = false;
    bool saveHighRes = false;
    std::int16_t maxWidth = 0;
    std::int16_t maxHeight = 0;

    /// Thumbnail width in pixels; a stored value below 10 reads as 300.
    std::int16_t thumbnailHeight() const { return m_thumbnailHeight < 10 ? 300 : m_thumbnailHeight; }
    void setThumbnailHeight(std::int16_t value) { m_thumbnailHeight = value; }

    /// JPEG quality factor, 2 (best) to 255; reading clamps and keeps the
    /// clamped value.
    float compression();
    void setCompression(float value) { m_compression = value; }

    /// Reads a picture file's height and width in pixels (file information
    /// only). With the 800-pixel capture choice (`lowRes` "no change" or
    /// "800" and `maxImageSize` "800") the answer is 600 by 800. On failure
    /// shows "Lead error: ..." and leaves `height` and `width` unchanged.
    bool GetImageHeightAndWidth(const QString &fileName, std::int16_t &height,
                                std::int16_t &width, MessageReporter &reporter) const;

    /// A picture's date; always empty.
    QString GetImageDate(const QString &fileName) const;

    // Display modes for capturing. Mode texts are width "x" height "x"
    // depth, then "x" refresh rate for the ones `ChangeToLow` writes; the
    // depth is the screen's own (X11 cannot change it).

    /// Screen size of the capture mode `ChangeToLow` switched to.
    std::int16_t pixelHeight = 0;
    std::int16_t pixelWidth = 0;
    /// Set when `ChangeToLow` asked for a capture mode.
    bool OKToShoot = false;
    /// False from a `ChangeToLow` that asked for a capture mode, whether or
    /// not the display could be switched (the capture then takes the
    /// capture size), until `ChangeToDefault`.
    bool InInitialState = true;
    /// Set and read by nothing.
    bool ChangeOK = false;
    /// The mode to go back to.
    QString DefaultRes;

    /// Creation step: takes the display backend and lists its modes. Without
    /// one (or before this) nothing can be read or switched. `recordPath`
    /// is where the mode to go back to is kept while a capture mode is on
    /// (see `RestoreRecordedMode`); empty keeps nothing.
    void Class_Initialize(IDisplayModes *display, const QString &recordPath = QString());
    /// Start-up step: when an earlier run left the screen in a capture mode
    /// (it ended without switching back), puts back the mode it replaced and
    /// removes the record. A screen changed since then is left as it is. A
    /// record that cannot be read is removed; a failure names the mode that
    /// could not be put back.
    Status RestoreRecordedMode();
    /// The modes listed at creation.
    const std::vector<DisplayMode> &displayModes() const { return m_modes; }
    /// The mode `ChangeToLow` last aimed at.
    const QString &targetMode() const { return m_targetMode; }

    /// Asks the author to confirm the capture mode (message "3124"); reads
    /// the display mode to go back to once per run. True when the editor may
    /// open; "no change" answers true without a question.
    bool Check(int FLAGS, MessageReporter &reporter, const LanguageTexts &texts);
    /// Switches the display to 640 x 480 (or 800 x 600 for `lowRes` "800")
    /// at 16 bits per pixel; a screen without such a mode is reported and
    /// keeps its mode. `InInitialState` and `OKToShoot` change unless the
    /// screen already runs the capture mode. With `FLAGS` not 0 only the
    /// current mode is recorded.
    void ChangeToLow(int FLAGS, MessageReporter &reporter, const LanguageTexts &texts);
    /// Switches the display back to `DefaultRes` when `ChangeToLow` switched
    /// it; always ends with `InInitialState` true.
    void ChangeToDefault(MessageReporter &reporter);

private:
    bool SetDisplayMode(int width, int height, int bits, int frequency,
                        MessageReporter &reporter);
    const DisplayMode *findMode(int width, int height, int frequency) const;
    bool readMode(DisplayMode &mode) const;
    void removeRecord() const;

    std::int16_t m_thumbnailHeight = 0;
    float m_compression = 0;
    IDisplayModes *m_display = nullptr;
    std::vector<DisplayMode> m_modes;
    QString m_targetMode;
    bool m_displayRead = false;
    /// A capture mode of ours is on the screen.
    bool m_switched = false;
    QString m_recordPath;
};

} // namespace qfm
