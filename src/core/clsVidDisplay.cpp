#include "core/clsVidDisplay.h"

#include <QImageReader>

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

} // namespace qfm
