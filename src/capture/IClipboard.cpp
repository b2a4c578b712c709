/*
 * Reads and clears the system clipboard through Qt's application clipboard; no clipboard, or one
 * without image data, gives a null image.
 */
#include "capture/IClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qfm {

QImage SystemClipboard::image() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage())
        return {};
    return clipboard->image();
}

void SystemClipboard::clear()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

} // namespace qfm
