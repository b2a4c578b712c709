#pragma once

#include "capture/PictureSurface.h"
#include "platform/base/Status.h"

#include <QString>

namespace qfm {

/// The values behind the resize dialog: the new width and height of a
/// selected region of the picture, each with its allowed range, the locked
/// proportion and the way the pixels are recomputed. Sizes are whole pixels;
/// a region or picture of zero width or height is refused before anything
/// divides by it.
class ResizeChoice {
public:
    /// How the pixels are recomputed.
    using Method = PictureSurface::ResizeMethod;

    /// What a typed width or height did.
    enum class Typed {
        Applied,    ///< the size (and with the proportion locked, the other one) changed
        OutOfRange, ///< a number outside the size's range: nothing changed
        Empty,      ///< an empty box: nothing changed
        Invalid,    ///< no whole number of -32768..32767: "Input Error!"
    };

    /// Widest width offered.
    static constexpr int MaxWidth = 16384;
    /// Ceiling of every computed height.
    static constexpr int MaxHeight = 32767;

    /// Starts on a region of `regionWidth` x `regionHeight` of a picture of
    /// `pictureWidth` x `pictureHeight` (pixels): the width and height are
    /// the region's, the proportion is locked and the method is the plain resize.
    /// Fails when any of the four sizes is below one pixel.
    Status init(double pictureWidth, double pictureHeight, double regionWidth, double regionHeight);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int widthMinimum() const { return 1; }
    int widthMaximum() const { return MaxWidth; }
    int heightMinimum() const { return 1; }
    int heightMaximum() const { return m_heightMaximum; }

    bool keepAspect() const { return m_keepAspect; }
    /// Locks or frees the proportion; either way the height's range follows
    /// the region's proportion and the height is computed from the width
    /// once more.
    void setKeepAspect(bool keep);

    Method method() const { return m_method; }
    void setMethod(Method method) { m_method = method; }
    /// The method's code: 1 or 0 for the plain resize (1 when the picture
    /// attribute reads 2 or 0), 2 for Resample, 4 for Bicubic.
    int methodCode(int pictureAttribute) const;

    /// A width or height set on its scroll bar (ignored outside its range).
    /// With the proportion locked the other size follows.
    void setWidth(int width);
    void setHeight(int height);

    /// A width or height typed into its box.
    Typed typeWidth(const QString &text);
    Typed typeHeight(const QString &text);

    /// OK with the two boxes' texts: Applied when both are whole numbers
    /// within their ranges (the dialog may close); Empty or OutOfRange keep
    /// it open silently, Invalid with "Input Error!".
    Typed accept(const QString &widthText, const QString &heightText) const;

    /// A box's text as a whole number of -32768..32767, rounded to the
    /// nearest (halves to even); false for anything else.
    static bool toSize(const QString &text, int &value);

private:
    Typed typeSize(const QString &text, int maximum, void (ResizeChoice::*set)(int));
    int heightFor(int width) const;
    int widthFor(int height) const;

    double m_regionWidth = 1;
    double m_regionHeight = 1;
    int m_width = 1;
    int m_height = 1;
    int m_heightMaximum = MaxHeight;
    bool m_keepAspect = false;
    Method m_method = Method::Plain;
};

} // namespace qfm
