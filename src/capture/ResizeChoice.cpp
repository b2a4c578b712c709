/*
 * Holds the resize dialog's width, height, their ranges and the resize method for a selected
 * region, and checks the texts typed into its boxes. `init` validates the sizes and sets the
 * starting values. `setWidth` and `setHeight` move one size and, with the proportion locked,
 * derive the other from the region's proportion. `typeWidth`, `typeHeight` and `accept` parse the
 * box texts through `toSize` before any of that.
 */
#include "capture/ResizeChoice.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qfm {

namespace {

/// Nearest integer, halves to the even neighbour, within 32 bits.
long long roundEven(double value)
{
    // Infinity or NaN maps to the largest int, which `capped` then turns into `MaxHeight`.
    if (!std::isfinite(value))
        return std::numeric_limits<int>::max();
    // Clamping to the int range first keeps `llrint` from overflowing; in the default rounding
    // mode `llrint` sends halves to the even neighbour, so 2.5 becomes 2.
    value = std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    return std::llrint(value);
}

int capped(double value)
{
    return int(std::min<long long>(roundEven(value), ResizeChoice::MaxHeight));
}

} // namespace

Status ResizeChoice::init(double pictureWidth, double pictureHeight, double regionWidth, double regionHeight)
{
    // Every size below is a quotient of these; none may be zero.
    for (double size : {pictureWidth, pictureHeight, regionWidth, regionHeight})
        if (!(size >= 1))
            return Status::failure(QStringLiteral("The picture or its selected region has no size."));
    m_regionWidth = regionWidth;
    m_regionHeight = regionHeight;
    // This first height maximum comes from the picture's proportion; `setKeepAspect` below
    // recomputes it from the region's.
    m_heightMaximum = capped(pictureHeight * MaxWidth / pictureWidth);
    m_width = std::clamp(int(roundEven(regionWidth)), 1, MaxWidth);
    m_height = std::clamp(int(roundEven(regionHeight)), 1, m_heightMaximum);
    m_method = Method::Plain;
    // Locking the proportion also derives the height from the width: a region of 800 x 600 gives
    // width 800, height maximum 600 * 16384 / 800 = 12288, and height 600.
    setKeepAspect(true);
    return Status::success();
}

int ResizeChoice::heightFor(int width) const
{
    return capped(m_regionHeight * width / m_regionWidth);
}

int ResizeChoice::widthFor(int height) const
{
    // The result is capped at MaxWidth + 1, so an overlong width fails `setHeight`'s range check
    // and the width is left as it was.
    return int(std::min<long long>(roundEven(m_regionWidth * height / m_regionHeight), MaxWidth + 1LL));
}

void ResizeChoice::setKeepAspect(bool keep)
{
    m_keepAspect = keep;
    m_heightMaximum = capped(m_regionHeight * MaxWidth / m_regionWidth);
    const int height = heightFor(m_width);
    // The height is taken from the width only when it lies in range; otherwise the old height is
    // clamped into the new range.
    if (height >= heightMinimum() && height <= m_heightMaximum)
        m_height = height;
    m_height = std::clamp(m_height, heightMinimum(), m_heightMaximum);
}

int ResizeChoice::methodCode(int pictureAttribute) const
{
    switch (m_method) {
    case Method::Plain:
        // For the plain resize, an attribute of 2 or 0 gives 1 and any other gives 0.
        return pictureAttribute == 2 || pictureAttribute == 0 ? 1 : 0;
    case Method::Resample:
        return 2;
    case Method::Bicubic:
        return 4;
    }
    return 0;
}

// The size the user changes leads; the other follows once and does not
// change the leading one back, so a typed width stays as typed.
void ResizeChoice::setWidth(int width)
{
    if (width < widthMinimum() || width > widthMaximum())
        return;
    m_width = width;
    if (!m_keepAspect)
        return;
    const int height = heightFor(width);
    if (height >= heightMinimum() && height <= m_heightMaximum)
        m_height = height;
}

void ResizeChoice::setHeight(int height)
{
    if (height < heightMinimum() || height > m_heightMaximum)
        return;
    m_height = height;
    if (!m_keepAspect)
        return;
    const int width = widthFor(height);
    if (width >= widthMinimum() && width <= widthMaximum())
        m_width = width;
}

bool ResizeChoice::toSize(const QString &text, int &value)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return false;
    // Clamping to ±1e9 keeps `llrint` in range before the 16-bit check; "12.5" gives 12 and "13.5"
    // gives 14.
    const long long rounded = std::llrint(std::clamp(number, -1e9, 1e9));
    if (rounded < -32768 || rounded > 32767)
        return false;
    value = int(rounded);
    return true;
}

ResizeChoice::Typed ResizeChoice::typeSize(const QString &text, int maximum, void (ResizeChoice::*set)(int))
{
    if (text.isEmpty())
        return Typed::Empty;
    int value = 0;
    if (!toSize(text, value))
        return Typed::Invalid;
    if (value < 1 || value > maximum)
        return Typed::OutOfRange;
    (this->*set)(value);
    return Typed::Applied;
}

ResizeChoice::Typed ResizeChoice::typeWidth(const QString &text)
{
    return typeSize(text, widthMaximum(), &ResizeChoice::setWidth);
}

ResizeChoice::Typed ResizeChoice::typeHeight(const QString &text)
{
    return typeSize(text, m_heightMaximum, &ResizeChoice::setHeight);
}

ResizeChoice::Typed ResizeChoice::accept(const QString &widthText, const QString &heightText) const
{
    // This only checks the texts; neither size is changed.
    if (widthText.isEmpty() || heightText.isEmpty())
        return Typed::Empty;
    int width = 0;
    int height = 0;
    if (!toSize(widthText, width) || !toSize(heightText, height))
        return Typed::Invalid;
    if (width < widthMinimum() || width > widthMaximum() || height < heightMinimum() || height > m_heightMaximum)
        return Typed::OutOfRange;
    return Typed::Applied;
}

} // namespace qfm
