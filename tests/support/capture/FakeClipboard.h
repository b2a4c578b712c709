/*
 * Holds one image in `bitmap`; clear() empties it and counts each call in `clears`.
 */
#pragma once

#include "capture/IClipboard.h"

#include <QImage>

namespace qfm {

/// A clipboard for tests.
class FakeClipboard : public IClipboard {
public:
    QImage image() const override { return bitmap; }
    void clear() override
    {
        bitmap = QImage();
        ++clears;
    }

    QImage bitmap;
    int clears = 0;
};

} // namespace qfm
