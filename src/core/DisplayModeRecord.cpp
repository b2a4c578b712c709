/*
 * Writes and reads the small text file that records a screen mode change. The file has two lines,
 * "return-to" and "capture", each followed by a mode such as 1920x1080x32x60. Parsing rejects the
 * whole text on any line it does not understand.
 */
#include "core/DisplayModeRecord.h"

#include "platform/fs/AtomicWrite.h"

#include <QList>

namespace qfm {

namespace {

const QByteArray kReturnTo("return-to");
const QByteArray kCapture("capture");

QByteArray modeText(const DisplayMode &mode)
{
    return QByteArray::number(mode.width) + 'x' + QByteArray::number(mode.height) + 'x' +
           QByteArray::number(mode.depth) + 'x' + QByteArray::number(mode.refresh);
}

std::optional<DisplayMode> parseMode(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('x');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        // Each of the four parts must be a whole number of at least zero; depth and refresh may be
        // zero.
        if (!ok || values[i] < 0)
            return std::nullopt;
    }
    // A mode without a size names nothing the screen could be put back to.
    if (values[0] == 0 || values[1] == 0)
        return std::nullopt;
    return DisplayMode{values[0], values[1], values[2], values[3]};
}

} // namespace

QByteArray formatDisplayModeRecord(const DisplayModeRecord &record)
{
    return kReturnTo + ' ' + modeText(record.returnTo) + '\n' + kCapture + ' ' +
           modeText(record.capture) + '\n';
}

std::optional<DisplayModeRecord> parseDisplayModeRecord(const QByteArray &text)
{
    std::optional<DisplayMode> returnTo;
    std::optional<DisplayMode> capture;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Blank lines, such as the one after the final newline, are skipped.
        if (trimmed.isEmpty())
            continue;
        const qsizetype blank = trimmed.indexOf(' ');
        if (blank < 0)
            return std::nullopt;
        const QByteArray name = trimmed.left(blank);
        // Each line fills the slot of its name; an unknown name or a name given twice rejects the
        // record.
        std::optional<DisplayMode> *slot = name == kReturnTo  ? &returnTo
                                           : name == kCapture ? &capture
                                                              : nullptr;
        if (!slot || *slot)
            return std::nullopt;
        *slot = parseMode(trimmed.mid(blank + 1).trimmed());
        if (!*slot)
            return std::nullopt;
    }
    // Both modes must be present, in either order.
    if (!returnTo || !capture)
        return std::nullopt;
    return DisplayModeRecord{*returnTo, *capture};
}

Status writeDisplayModeRecord(const QString &path, const DisplayModeRecord &record)
{
    return FileSys::writeFileAtomic(path, formatDisplayModeRecord(record));
}

} // namespace qfm
