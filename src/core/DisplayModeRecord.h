#pragma once

#include "platform/base/Status.h"
#include "platform/display/DisplayModes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qfm {

/// What the program changed when it switched the screen to a capture mode:
/// the mode to go back to and the capture mode it switched to. Kept on disk
/// while the capture mode is on, so that a run that ends without putting
/// the screen back (killed, crashed) is mended by the next start.
struct DisplayModeRecord {
    DisplayMode returnTo;
    DisplayMode capture;

    bool operator==(const DisplayModeRecord &) const = default;
};

/// The record as its file holds it: one line per mode, a name and the mode
/// as width "x" height "x" depth "x" refresh.
QByteArray formatDisplayModeRecord(const DisplayModeRecord &record);
/// The record a file holds; nothing when the text is no such record.
std::optional<DisplayModeRecord> parseDisplayModeRecord(const QByteArray &text);

/// Writes the record whole (an earlier one is replaced in one step).
Status writeDisplayModeRecord(const QString &path, const DisplayModeRecord &record);

} // namespace qfm
