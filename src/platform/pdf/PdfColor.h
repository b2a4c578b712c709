#pragma once

#include <QString>

namespace qfm::pdf {

/// A colour as cairo and a PDF file give it: red, green and blue from 0 to 1.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

/// Six hexadecimal digits, red, green and blue ("808080"); black when the
/// text is no such colour.
inline Rgb parseColor(const QString &hex)
{
    bool ok = false;
    const uint value = hex.trimmed().toUInt(&ok, 16);
    if (!ok || hex.trimmed().size() != 6)
        return {};
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

} // namespace qfm::pdf
