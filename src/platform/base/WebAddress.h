#pragma once

#include <QString>

namespace qfm {

/// A value is a web address when it begins with "http://" or "https://"
/// (the scheme in any letter case).
inline bool isWebAddress(const QString &value)
{
    return value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace qfm
