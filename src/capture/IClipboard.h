#pragma once

#include <QImage>

namespace qfm {

/// The clipboard as the capture uses it: a bitmap on it takes the place of
/// the screen. The program uses `SystemClipboard`; tests use
/// `FakeClipboard`.
class IClipboard {
public:
    virtual ~IClipboard() = default;

    /// The bitmap on the clipboard; null when it holds none.
    virtual QImage image() const = 0;
    /// Empties the clipboard.
    virtual void clear() = 0;
};

/// The system clipboard.
class SystemClipboard : public IClipboard {
public:
    QImage image() const override;
    void clear() override;
};

} // namespace qfm
