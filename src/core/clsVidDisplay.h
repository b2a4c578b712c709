#pragma once

#include "core/MessageReporter.h"

#include <QString>

#include <cstdint>

namespace qfm {

/// Capture and picture settings shared by the whole program: the capture
/// resolution choice, picture size limits, thumbnail width and JPEG quality.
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

private:
    std::int16_t m_thumbnailHeight = 0;
    float m_compression = 0;
};

} // namespace qfm
